# The settings of our own targets, and the functions that make them. Executables go to
# <build>/bin (the top CMakeLists.txt), tests to bin/tests, benchmarks to bin/benchmarks and
# fuzz targets to bin/fuzz.
include(QuilloryPrecompiledHeaders)

# Warnings apply to our own targets only; Qt and system headers are included as SYSTEM.
function(quillory_target_warning_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(QUILLORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Every target of ours: the warnings, and the shared precompiled headers once its Qt libraries
# are linked (call it after target_link_libraries).
function(quillory_target_warnings target)
  quillory_target_warning_options(${target})
  quillory_target_precompiled_headers(${target})
endfunction()

# The type of the layer libraries: shared under QUILLORY_SHARED_LAYERS (the default preset),
# static otherwise.
function(quillory_layer_library_type out)
  if(QUILLORY_SHARED_LAYERS)
    set(${out} SHARED PARENT_SCOPE)
  else()
    set(${out} STATIC PARENT_SCOPE)
  endif()
endfunction()

# A layer library made shared under QUILLORY_SHARED_LAYERS: its file is named
# libquillory-<name>.so, it finds the others beside it once installed, and
# cmake/QuilloryInstall.cmake installs it to <libdir>/quillory.
function(quillory_layer_library_properties target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    return()
  endif()
  string(REPLACE "_" "-" output_name ${target})
  if(NOT output_name MATCHES "^quillory-")
    set(output_name quillory-${output_name})
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name} INSTALL_RPATH "$ORIGIN")
  if(NOT QUILLORY_SANITIZE AND NOT QUILLORY_BUILD_FUZZERS)
    # Every symbol resolved when the library links, as a static link of the programs would
    # demand: a layer that uses another without linking it fails here.
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLORY_SHARED_LAYER_LIBRARIES ${target})
endfunction()

# One library per layer folder. Usage: quillory_add_library(name [STATIC] SOURCES... DEPENDS...);
# STATIC keeps it static even under QUILLORY_SHARED_LAYERS.
function(quillory_add_library name)
  cmake_parse_arguments(ARG "STATIC" "" "SOURCES;PUBLIC_DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(ARG_STATIC)
    set(type STATIC)
  else()
    quillory_layer_library_type(type)
  endif()
  add_library(${name} ${type} ${ARG_SOURCES})
  quillory_layer_library_properties(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  quillory_target_warnings(${name})
endfunction()

# One Qt Test executable per class or area, registered with ctest and run offscreen.
# Besides LABELS, a test gets the labels in QUILLORY_TEST_LABELS, which tests/CMakeLists.txt
# sets per folder ("core" for the layers without Widgets, "gui" for the others).
function(quillory_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  list(APPEND ARG_LABELS ${QUILLORY_TEST_LABELS})
  list(REMOVE_DUPLICATES ARG_LABELS)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
  quillory_target_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLORY_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    LABELS "${ARG_LABELS}"
    TIMEOUT 300)
endfunction()

# One Google Benchmark executable per area (benchmarks/). Usage:
# quillory_add_benchmark(name SOURCES... LIBS...). `quillory.sh bench` runs every bench_* of
# bin/benchmarks.
function(quillory_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/benchmarks)
  quillory_target_warnings(${name})
endfunction()

# libFuzzer targets (tests/fuzz/), built only with QUILLORY_BUILD_FUZZERS (the fuzz preset,
# clang). Usage: quillory_add_fuzzer(fuzz_<name> SOURCES... LIBS...); the source defines
# LLVMFuzzerTestOneInput. Seed inputs go to tests/fuzz/corpus/<name>/. `quillory.sh fuzz`
# finds every fuzz_* of bin/fuzz. Their sanitizer options differ from the libraries', so they
# take no precompiled header.
function(quillory_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT name MATCHES "^fuzz_")
    message(FATAL_ERROR "fuzz target names start with fuzz_: ${name}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fuzz
    QUILLORY_NO_PCH ON)
  quillory_target_warnings(${name})
endfunction()
