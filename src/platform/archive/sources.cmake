list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/decodeerror.h ${CMAKE_CURRENT_LIST_DIR}/coding.h
  ${CMAKE_CURRENT_LIST_DIR}/archiveclasstable.h ${CMAKE_CURRENT_LIST_DIR}/archiveclasstable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyedarchiver.h ${CMAKE_CURRENT_LIST_DIR}/keyedarchiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyedunarchiver.h ${CMAKE_CURRENT_LIST_DIR}/keyedunarchiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unarchiverinternals.h
  ${CMAKE_CURRENT_LIST_DIR}/builtincoding.h ${CMAKE_CURRENT_LIST_DIR}/builtincoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attributedstringcoding.h ${CMAKE_CURRENT_LIST_DIR}/attributedstringcoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attributedstringobject.h ${CMAKE_CURRENT_LIST_DIR}/attributedstringobject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unknownarchivedobject.h ${CMAKE_CURRENT_LIST_DIR}/unknownarchivedobject.cpp)
