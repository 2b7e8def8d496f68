list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/chapterexport.h
    ${CMAKE_CURRENT_LIST_DIR}/chapterexport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/manuscriptexport.h
    ${CMAKE_CURRENT_LIST_DIR}/manuscriptexport.cpp
)
