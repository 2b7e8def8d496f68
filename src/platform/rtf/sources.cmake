list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/richtexterror.h
  ${CMAKE_CURRENT_LIST_DIR}/postscriptfontname.h ${CMAKE_CURRENT_LIST_DIR}/postscriptfontname.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codepagedecoder.h ${CMAKE_CURRENT_LIST_DIR}/codepagedecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attributedstringbuilder.h ${CMAKE_CURRENT_LIST_DIR}/attributedstringbuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtfreader.h ${CMAKE_CURRENT_LIST_DIR}/rtfreader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtfwriter.h ${CMAKE_CURRENT_LIST_DIR}/rtfwriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtfd.h ${CMAKE_CURRENT_LIST_DIR}/rtfd.cpp)
