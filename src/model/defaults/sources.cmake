list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cacheddefault.h
    ${CMAKE_CURRENT_LIST_DIR}/colorforcolorname.h
    ${CMAKE_CURRENT_LIST_DIR}/colorforcolorname.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modelresources.h
    ${CMAKE_CURRENT_LIST_DIR}/modelresources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrydefaults.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrydefaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settingarchive.h
    ${CMAKE_CURRENT_LIST_DIR}/settingarchive.cpp
)
