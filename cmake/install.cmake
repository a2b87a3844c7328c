# Installing the game the way Linux desktops expect, and packaging it as a Debian package.
include(GNUInstallDirs)

set(PELLMARK_APP_DIR lib/pellmark)

# The program keeps its pictures and icon beside it; bin/ only holds a link to it, so that
# the program still finds its own folder through the link.
install(TARGETS pellmark RUNTIME DESTINATION ${PELLMARK_APP_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/pellmark.info DESTINATION ${PELLMARK_APP_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/gfx/ DESTINATION ${PELLMARK_APP_DIR}/gfx
        FILES_MATCHING PATTERN "*.gif")
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-link)
file(CREATE_LINK ../${PELLMARK_APP_DIR}/pellmark ${PROJECT_BINARY_DIR}/install-link/pellmark SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/install-link/pellmark DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/data/pellmark.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The same pictures the windows carry, for menus and docks that prefer pixels.
foreach(size 16 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/pellmark.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The menu entry names the installed program by its full path, known only at install time.
install(CODE "
  set(desktop_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  set(PELLMARK_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pellmark\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/pellmark.desktop.in\" \"\${desktop_dir}/pellmark.desktop\" @ONLY)
  message(STATUS \"Installing: \${desktop_dir}/pellmark.desktop\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pellmark project <pellmark@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player five-in-a-row board game")
set(CPACK_PACKAGE_DESCRIPTION
    "Two players share one window and take turns placing O and X on a 15 by 13 board;\nthe first to complete a line of five wins.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries come from what the program links (dpkg-shlibdeps); the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
