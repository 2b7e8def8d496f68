list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/zwwordcountingtextstorage.h
    ${CMAKE_CURRENT_LIST_DIR}/zwwordcountingtextstorage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zwwordcountbatch.h
    ${CMAKE_CURRENT_LIST_DIR}/zwwordcountbatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/attributedstringutilities.h
    ${CMAKE_CURRENT_LIST_DIR}/attributedstringutilities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrytypingattributes.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytypingattributes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrypendingtypingattributes.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrypendingtypingattributes.cpp
)
