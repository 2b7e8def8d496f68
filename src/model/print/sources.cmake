list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qlryprintpagesetup.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryprintpagesetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrypageheaders.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrypageheaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrypageddocument.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrypageddocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrychapterprintlayout.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrychapterprintlayout.cpp
)
