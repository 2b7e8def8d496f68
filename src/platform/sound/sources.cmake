# Event sounds, played through libcanberra (linked privately by the platform target).
list(APPEND PLATFORM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/soundservice.h
    ${CMAKE_CURRENT_LIST_DIR}/soundservice.cpp)
