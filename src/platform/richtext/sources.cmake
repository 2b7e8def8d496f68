list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/textrange.h
  ${CMAKE_CURRENT_LIST_DIR}/attributes.h
  ${CMAKE_CURRENT_LIST_DIR}/attributedstring.h
  ${CMAKE_CURRENT_LIST_DIR}/attributedstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textattachment.h
  ${CMAKE_CURRENT_LIST_DIR}/textattachment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textdocumentsupport.h
  ${CMAKE_CURRENT_LIST_DIR}/textdocumentsupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textstoragelistener.h
  ${CMAKE_CURRENT_LIST_DIR}/textstorage.h
  ${CMAKE_CURRENT_LIST_DIR}/textstorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textformatconversion.h
  ${CMAKE_CURRENT_LIST_DIR}/textformatconversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textstoragemirror.h
  ${CMAKE_CURRENT_LIST_DIR}/textstoragemirror.cpp
)
