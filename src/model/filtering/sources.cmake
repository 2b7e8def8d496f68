list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/filteringoperators.h
    ${CMAKE_CURRENT_LIST_DIR}/filteringoperators.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtfdtext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stringutilities.h
    ${CMAKE_CURRENT_LIST_DIR}/stringutilities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listutilities.h
    ${CMAKE_CURRENT_LIST_DIR}/listutilities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/propertylistcoding.h
    ${CMAKE_CURRENT_LIST_DIR}/propertylistcoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryplist.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryplist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrysmartviewoperatorsplist.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrysmartviewoperatorsplist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrydisplaynameforfilteringkeyvaluetransformer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrydisplaynameforfilteringkeyvaluetransformer.cpp
)

# The model's resources and its private libraries (ICU, libplist) are attached by
# src/model/resources.cmake once the target exists.
