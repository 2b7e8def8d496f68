# The custom controls: images by name (the kind icons of resources/icons), the status-bar
# button, the keyboard-navigating table and the see-through list, the gradient selection, the
# colour pop-up, the menu button, the background views, the split-view layout store, the
# clickable address field, the clickable progress bar, the stored text selections, spell
# checking in text views and the typing rules of chapter text views.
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
    ${CMAKE_CURRENT_LIST_DIR}/qlrypendingedits.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrypendingedits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrylistview.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrylistview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrygradientselectiondelegate.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrygradientselectiondelegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrycolorpickerpopupbutton.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrycolorpickerpopupbutton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrymenubutton.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryclickableprogressindicator.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryclickableprogressindicator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrymenubutton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrybackgroundviews.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrybackgroundviews.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrydrawing.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrydrawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryprojectwords.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryprojectwords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlryspellchecking.h
    ${CMAKE_CURRENT_LIST_DIR}/qlryspellchecking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qlrytypingrules.h
    ${CMAKE_CURRENT_LIST_DIR}/qlrytypingrules.cpp
)
target_link_libraries(controls PUBLIC platform_spell)
file(GLOB controls_icon_files LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/resources/icons/*.png)
if(controls_icon_files)
  qt_add_resources(controls controls_icons
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${controls_icon_files})
endif()
