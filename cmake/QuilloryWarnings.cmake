# Warnings apply to our own targets only; Qt and system headers are included as SYSTEM.
function(quillory_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(QUILLORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One library per layer folder. Usage: quillory_add_library(name SOURCES... DEPENDS...)
function(quillory_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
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
  quillory_target_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLORY_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    LABELS "${ARG_LABELS}"
    TIMEOUT 300)
endfunction()
