list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/nsnumberaspercentagevaluetransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryhttpvaluetransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryinchestopointstransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrylocalizingvaluetransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrylowercasetransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrymailtovaluetransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/transformerrules.h
    ${CMAKE_CURRENT_LIST_DIR}/nsnumberaspercentagevaluetransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryhttpvaluetransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryinchestopointstransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrylocalizingvaluetransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrylowercasetransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrymailtovaluetransformer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transformerrules.cpp
)
