list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/manuscript.h ${CMAKE_CURRENT_LIST_DIR}/manuscript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manuscriptlayout.h ${CMAKE_CURRENT_LIST_DIR}/manuscriptlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manuscripttext.h ${CMAKE_CURRENT_LIST_DIR}/manuscripttext.cpp)
