# Text utilities (quotes, clichés, status marks, paste and count, case) and word frequency.
list(APPEND EDITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextutilitiescontroller.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextutilitiescontroller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrywordfrequencymodel.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrywordfrequencymodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wordFrequency.ui
    ${CMAKE_CURRENT_LIST_DIR}/qlrywordfrequencycontroller.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrywordfrequencycontroller.cpp
)
