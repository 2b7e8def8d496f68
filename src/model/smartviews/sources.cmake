# What a view shows: a smart view's conditions, their combination and the search, as sets.
list(APPEND MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/smartviewitemset.h
    ${CMAKE_CURRENT_LIST_DIR}/smartviewconditions.h
    ${CMAKE_CURRENT_LIST_DIR}/smartviewconditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smartviewevaluator.h
    ${CMAKE_CURRENT_LIST_DIR}/smartviewevaluator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smartviewselection.h
    ${CMAKE_CURRENT_LIST_DIR}/smartviewselection.cpp
)
