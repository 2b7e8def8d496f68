list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/markdownwriter.h ${CMAKE_CURRENT_LIST_DIR}/markdownwriter.cpp)
