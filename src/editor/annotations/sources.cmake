# Annotations and links: the annotated-text clipboard, the notes drawer, the bookmarks pop-up,
# marks and clicks, the link panel.
list(APPEND EDITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationcommands.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotatedtextpasteboard.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotatedtextpasteboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationtextview.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationtextview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrylinkclicks.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrylinkclicks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrylinkruns.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrylinkruns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationcontroller.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationcontroller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotationDrawer.ui
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationdrawer.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationdrawer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrybookmarkspopup.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrybookmarkspopup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linkPanel.ui
    ${CMAKE_CURRENT_LIST_DIR}/qlrylinkpanelcontroller.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrylinkpanelcontroller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationsinstaller.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryannotationsinstaller.cpp
)
