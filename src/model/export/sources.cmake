list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/chapterexport.h
    ${CMAKE_CURRENT_LIST_DIR}/chapterexport.cpp
)
