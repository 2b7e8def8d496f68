list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/wordbreaker.h ${CMAKE_CURRENT_LIST_DIR}/wordbreaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wordboundaries.h ${CMAKE_CURRENT_LIST_DIR}/wordboundaries.cpp)
