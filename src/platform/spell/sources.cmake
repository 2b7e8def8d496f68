# Spell checking (target platform_spell): the Enchant-backed checker, the word scanner and the
# highlighter that underlines misspelt words on a text document. Included after the platform
# target; the interface layers link it, the importer does not.
pkg_check_modules(ENCHANT REQUIRED IMPORTED_TARGET enchant-2)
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
