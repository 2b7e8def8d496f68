list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextchange.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryquoteconversion.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryquoteconversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextcase.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextcase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextstatusmarks.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextstatusmarks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrypasteandcount.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrypasteandcount.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryclichematcher.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryclichematcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrywordfrequency.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrywordfrequency.cpp
)
