# The custom controls: images by name (the kind icons of resources/icons), the status-bar
# button, the keyboard-navigating table, the split-view layout store, the clickable address
# field and the stored text selections.
target_sources(controls PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/qlryimages.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryimages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrystatusbarbutton.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrystatusbarbutton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrykeynavtableview.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrykeynavtableview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrysplitviewlayout.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrysplitviewlayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryclickableurlfield.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryclickableurlfield.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextselectiondefaults.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytextselectiondefaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryprojectwords.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryprojectwords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryspellchecking.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryspellchecking.cpp
)
target_link_libraries(controls PUBLIC platform_spell)
file(GLOB controls_icon_files LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/resources/icons/*.png)
if(controls_icon_files)
  qt_add_resources(controls controls_icons
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${controls_icon_files})
endif()
