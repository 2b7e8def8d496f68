# Precompiled headers shared by the project's targets: the standard and Qt headers of pch/ are
# compiled once per build folder, and every target of ours (quillory_target_warnings) reuses them
# (REUSE_FROM) instead of parsing them again for each of its sources.
#
# GCC takes a precompiled header only into compilations with the code-generation options it was
# made with (position-independent code, which Qt asks of every target; optimisation; even
# -Wpedantic) and with each macro it was made with defined alike; a compilation may define more.
# So the two hosts below are made in the top directory, with our warnings and only Qt's own
# library macros (QT_CORE_LIB, QT_GUI_LIB, QT_WIDGETS_LIB, QT_NO_DEBUG), which every target that
# links the same Qt modules has as well. Qt Test's headers stay out: they test
# QT_TESTCASE_BUILDDIR, which differs per target. CMake compiles with -Winvalid-pch, so a
# compilation that cannot take its header says so (an error under QUILLORY_WERROR); with clang
# a mismatch is always an error.
include_guard(GLOBAL)
include(QuilloryLinkClosure)

option(QUILLORY_PCH "Precompile the standard and Qt headers that the targets share" ON)

set(QUILLORY_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(quillory_add_pch_host name header)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only makes the precompiled header.\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  quillory_target_warning_options(${name})
  # With gcc, a header made with -g1 serves compilations with -g alike (only the kind of
  # debugging information must match, not its level). The compilations that take it then
  # describe only what they use of the standard and Qt headers, not every declaration of them:
  # a quarter less compile time and debugging information, with the same types, locals and
  # lines in the debugger.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} " MATCHES " -g[23]? ")
      target_compile_options(${name} PRIVATE -g1)
    endif()
  endif()
  target_precompile_headers(${name} PRIVATE ${header})
endfunction()

# The hosts; called from the top CMakeLists.txt once Qt is found and the global options are set.
function(quillory_add_pch_hosts)
  if(NOT QUILLORY_PCH)
    return()
  endif()
  quillory_add_pch_host(quillory_pch_gui ${QUILLORY_PCH_DIR}/core.h Qt6::Core Qt6::Gui)
  if(NOT QUILLORY_CORE_ONLY)
    quillory_add_pch_host(quillory_pch_widgets ${QUILLORY_PCH_DIR}/widgets.h Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()

# Gives `target` the widgets header when it links Qt Widgets, the core one when it links Qt Gui,
# none otherwise (nor to a target that hides its symbols or sets QUILLORY_NO_PCH). Links added
# after this call are not seen; at worst such a target takes the smaller header.
function(quillory_target_precompiled_headers target)
  if(NOT QUILLORY_PCH OR NOT TARGET quillory_pch_gui)
    return()
  endif()
  get_target_property(opted_out ${target} QUILLORY_NO_PCH)
  get_target_property(type ${target} TYPE)
  # Hidden symbols are a code-generation option of their own (clang refuses the header).
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  if(opted_out OR visibility OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  quillory_link_closure(links ${target})
  if(TARGET quillory_pch_widgets AND ("Qt6::Widgets" IN_LIST links OR "Qt::Widgets" IN_LIST links))
    set(host quillory_pch_widgets)
  elseif("Qt6::Gui" IN_LIST links OR "Qt::Gui" IN_LIST links)
    set(host quillory_pch_gui)
  else()
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
  # An executable's moc output is included by its sources (tst_x.moc), which leaves AUTOMOC's
  # collection file empty; loading the header would cost it a second.
  get_target_property(automoc ${target} AUTOMOC)
  if(type STREQUAL "EXECUTABLE" AND automoc)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
