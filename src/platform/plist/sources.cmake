list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/plistvalue.h ${CMAKE_CURRENT_LIST_DIR}/plistvalue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binaryplist.h ${CMAKE_CURRENT_LIST_DIR}/binaryplist.cpp)
