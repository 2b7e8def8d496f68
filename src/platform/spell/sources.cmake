# Spell checking (target platform_spell): the Enchant-backed checker, the word scanner and the
# highlighter that underlines misspelt words on a text document. Included after the platform
# target; the interface layers link it, the importer does not.
pkg_check_modules(ENCHANT REQUIRED IMPORTED_TARGET enchant-2)
# GLib's flags bring -pthread, which only defines _REENTRANT when compiling (glibc needs no such
# macro) and would keep these sources from taking the shared precompiled header.
get_target_property(enchant_compile_options PkgConfig::ENCHANT INTERFACE_COMPILE_OPTIONS)
if(enchant_compile_options)
  list(REMOVE_ITEM enchant_compile_options -pthread)
  set_target_properties(PkgConfig::ENCHANT PROPERTIES INTERFACE_COMPILE_OPTIONS "${enchant_compile_options}")
endif()
quillory_add_library(platform_spell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/spellchecker.h
    ${CMAKE_CURRENT_LIST_DIR}/spellchecker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spellwords.h
    ${CMAKE_CURRENT_LIST_DIR}/spellwords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spellhighlighter.h
    ${CMAKE_CURRENT_LIST_DIR}/spellhighlighter.cpp
  PUBLIC_DEPENDS platform
  PRIVATE_DEPENDS PkgConfig::ENCHANT)
