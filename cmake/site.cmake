# The page build's site: the page (which starts the program) and its style, and the program's module, script
# and packed files, as static files in site/.
set(site_dir ${PROJECT_BINARY_DIR}/site)
set(site_shell ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/pellmark.css)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          $<TARGET_FILE:pellmark> $<TARGET_FILE_DIR:pellmark>/pellmark.wasm
          $<TARGET_FILE_DIR:pellmark>/pellmark.data ${site_shell} ${site_dir}
  DEPENDS pellmark ${site_shell}
  COMMENT "Putting the site together in ${site_dir}"
  VERBATIM)
