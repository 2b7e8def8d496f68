# The Debian package, made by `cpack --preset package` (./quillory.sh package) from the
# release build of the "package" preset, which installs to /usr. Its dependencies are the
# shared libraries' packages (dpkg-shlibdeps) and the data the program uses at run time. No
# maintainer scripts: the MIME, desktop and icon caches are refreshed by the dpkg triggers of
# shared-mime-info, desktop-file-utils and the icon cache tools.
include_guard(GLOBAL)

set(QUILLORY_PACKAGE_CONTACT "The Quillory developers <maintainers@quillory.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VENDOR "The Quillory developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUILLORY_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writing software for novelists")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillory keeps everything about one book in a single project file: its chapters and
scenes, its characters and places, the research behind it and the submissions sent
out for it. It counts words, characters and pages while the writer types, measures
each writing session against a goal, exports chapters as plain text, Word or RTF
files, saves automatically and copies the project to a backup folder on every save.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # quillory_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The event sounds come from the freedesktop theme; the MIME type needs the shared database,
# the icons the hicolor theme, the indexer filter (rclquillory) python3. desktop-file-utils
# only keeps the desktop-entry cache fresh.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sound-theme-freedesktop, shared-mime-info, hicolor-icon-theme, python3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils")
# The importer brings a filter for this desktop indexer.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "recoll")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
