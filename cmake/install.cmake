# Installing the game the way Linux desktops expect, and packaging it as a Debian package.
include(GNUInstallDirs)

# Where `cmake --install` puts the program's own folder (the program, its icon and pictures) and
# the link that serves as the command, both relative to the prefix. The Debian package does not
# use these: it always follows Debian's layout for games (see PELLMARK_PACKAGE_* below).
set(PELLMARK_PROGRAM_DIR lib/pellmark CACHE STRING "The program's own folder, relative to the prefix")
set(PELLMARK_COMMAND_DIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "The folder of the command, relative to the prefix")
set(PELLMARK_PACKAGE_PROGRAM_DIR lib/games/pellmark)
set(PELLMARK_PACKAGE_COMMAND_DIR games)

# The manual page and the changelog go out compressed, without a name or time stamp in the
# gzip header, so that the same sources give the same files.
set(pellmark_packaging_dir ${PROJECT_BINARY_DIR}/packaging)
set(pellmark_compressed)
foreach(source data/pellmark.6 data/debian/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${pellmark_packaging_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${pellmark_packaging_dir}/${name}
    COMMAND gzip -9nf ${pellmark_packaging_dir}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  list(APPEND pellmark_compressed ${pellmark_packaging_dir}/${name}.gz)
endforeach()
add_custom_target(pellmark_compressed_docs ALL DEPENDS ${pellmark_compressed})

# Installs the game in one layout. The program keeps its pictures and icon beside it; the
# command is only a link to it, so that the program still finds its own folder through the
# link. The menu entry starts a small launcher beside the program that makes it a desktop start.
# Further arguments go to every install(): the component, and whether a plain `cmake --install`
# leaves the layout out.
function(pellmark_install layout program_dir command_dir)
  set(extra ${ARGN})
  install(TARGETS pellmark pellmark_wayland RUNTIME DESTINATION ${program_dir} ${extra} LIBRARY DESTINATION ${program_dir} ${extra})
  install(FILES ${PROJECT_SOURCE_DIR}/pellmark.info DESTINATION ${program_dir} ${extra})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/gfx/ DESTINATION ${program_dir}/gfx ${extra}
          FILES_MATCHING PATTERN "*.gif")

  file(RELATIVE_PATH target /prefix/${command_dir} /prefix/${program_dir}/pellmark)
  set(link_dir ${PROJECT_BINARY_DIR}/install-link/${layout})
  file(MAKE_DIRECTORY ${link_dir})
  file(CREATE_LINK ${target} ${link_dir}/pellmark SYMBOLIC)
  install(FILES ${link_dir}/pellmark DESTINATION ${command_dir} ${extra})

  install(FILES ${PROJECT_SOURCE_DIR}/data/pellmark.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${extra})
  # The same pictures the windows carry, for menus and docks that prefer pixels.
  foreach(size 16 32 48 64 128)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/pellmark.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps ${extra})
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.pellmark.pellmark.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo ${extra})
  install(FILES ${pellmark_packaging_dir}/pellmark.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 ${extra})
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${pellmark_packaging_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pellmark ${extra})

  # The launcher and the menu entry name the installed program by its full path, known only at
  # install time. They are written into the build folder first and installed from there, so that
  # DESTDIR and the list of installed files apply to them as to every other file. Each prefix has
  # a folder of its own there, so that installs of one build to several prefixes at once (the
  # end-to-end tests side by side) do not write over each other's files.
  set(generated ${PROJECT_BINARY_DIR}/install-time/${layout})
  install(CODE "
    set(PELLMARK_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${program_dir}/pellmark\")
    set(PELLMARK_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${program_dir}/desktop-start\")
    string(SHA1 pellmark_prefix_key \"\${CMAKE_INSTALL_PREFIX}\")
    set(pellmark_generated \"${generated}/\${pellmark_prefix_key}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/data/desktop-start.in\" \"\${pellmark_generated}/desktop-start\" @ONLY)
    configure_file(\"${PROJECT_SOURCE_DIR}/data/pellmark.desktop.in\" \"\${pellmark_generated}/pellmark.desktop\" @ONLY)
    file(INSTALL \"\${pellmark_generated}/desktop-start\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${program_dir}\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    file(INSTALL \"\${pellmark_generated}/pellmark.desktop\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  " ${extra})
endfunction()

# `cmake --install`: the folder layout.
pellmark_install(folder ${PELLMARK_PROGRAM_DIR} ${PELLMARK_COMMAND_DIR} COMPONENT folder)
# The Debian package: the command in /usr/games, the program's folder in /usr/lib/games. Only
# cpack installs this component (CPACK_INSTALL_CMAKE_PROJECTS below).
pellmark_install(package ${PELLMARK_PACKAGE_PROGRAM_DIR} ${PELLMARK_PACKAGE_COMMAND_DIR}
                 COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pellmark project <pellmark@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player five-in-a-row board game")
set(CPACK_PACKAGE_DESCRIPTION
    "Two players share one window and take turns placing O and X on a board of
15 columns by 13 rows; the first to complete a line of five, along a row, a
column or a diagonal, wins. The game keeps the score of both players.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};package;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries come from what the program links (dpkg-shlibdeps); the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Loaded at run time where the session has a bus, for screen readers; the game runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdbus-1-3")
include(CPack)
