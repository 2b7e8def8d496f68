# What `cmake --install` puts under the prefix besides the programs that install themselves
# (src/app, src/cli): the importer when it is built, the desktop entry, the MIME type of
# project files, the AppStream metadata, the icons and the manual page. Included at the end
# of the root CMakeLists.txt, when every target exists; the Debian package follows
# (QuilloryPackaging.cmake).
include_guard(GLOBAL)

# One application id for the desktop entry, the AppStream component, the icon and the sounds.
set(QUILLORY_APP_ID org.quillory.Quillory)
set(quillory_desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)

# The project file type, for the application and the indexer alike.
install(FILES ${quillory_desktop_dir}/quillory-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME ${QUILLORY_APP_ID}.xml)

if(TARGET quillory)
  install(FILES ${quillory_desktop_dir}/${QUILLORY_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${quillory_desktop_dir}/${QUILLORY_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${quillory_desktop_dir}/icons/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# quillory-cli installs itself (src/cli); its manual page goes with it.
if(TARGET quillory-cli)
  # Manual pages are installed compressed, as Debian does; -n keeps the archive reproducible.
  find_program(QUILLORY_GZIP gzip REQUIRED)
  set(quillory_man_page ${CMAKE_BINARY_DIR}/man/quillory-cli.1)
  add_custom_command(OUTPUT ${quillory_man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/quillory-cli.1 ${quillory_man_page}
    COMMAND ${QUILLORY_GZIP} -9 -n -f ${quillory_man_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/quillory-cli.1
    VERBATIM)
  add_custom_target(quillory-man-pages ALL DEPENDS ${quillory_man_page}.gz)
  install(FILES ${quillory_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The metadata importer and its host tool, once src/importer builds them. The host looks for
# the plug-in in <libdir>/quillory.
if(TARGET quillory-mdimport)
  install(TARGETS quillory-mdimport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET QuilloryImporter)
  install(TARGETS QuilloryImporter
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillory
    RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillory)
endif()

# Shared layer libraries (QUILLORY_SHARED_LAYERS) go beside the plug-in, in <libdir>/quillory,
# a folder of the application's own; the programs find them there through their run path.
get_property(quillory_shared_layers GLOBAL PROPERTY QUILLORY_SHARED_LAYER_LIBRARIES)
if(quillory_shared_layers)
  install(TARGETS ${quillory_shared_layers} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillory)
  file(RELATIVE_PATH quillory_private_libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/quillory)
  foreach(program quillory quillory-cli)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${quillory_private_libdir}")
    endif()
  endforeach()
endif()
