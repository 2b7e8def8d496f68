# Resources of the model library and the libraries its sources use privately. Needs the
# target "model" to exist: include it after quillory_add_library(model …).
include_guard(GLOBAL)

if(TARGET model)
  target_link_libraries(model PRIVATE PkgConfig::ICU PkgConfig::PLIST)
  qt_add_resources(model model_resources
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources
    FILES
      ${PROJECT_SOURCE_DIR}/resources/model/defaultStatusList.plist
      ${PROJECT_SOURCE_DIR}/resources/model/smartViewStrings.plist
      ${PROJECT_SOURCE_DIR}/resources/model/cliches.txt
      ${PROJECT_SOURCE_DIR}/resources/localization/quillory-en.json)
endif()
