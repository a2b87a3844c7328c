# The page build's site: the page (which carries its style and starts the program), and the program's
# script and module (which carries the packed files), as static files in site/, made afresh each time so
# that nothing an earlier build put there stays.
set(site_dir ${PROJECT_BINARY_DIR}/site)
set(site_shell ${PROJECT_SOURCE_DIR}/web/index.html)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${site_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}
  COMMAND ${CMAKE_COMMAND} -E copy
          $<TARGET_FILE:pellmark> $<TARGET_FILE_DIR:pellmark>/pellmark.wasm ${site_shell} ${site_dir}
  DEPENDS pellmark ${site_shell}
  COMMENT "Putting the site together in ${site_dir}"
  VERBATIM)
