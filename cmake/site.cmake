# The page build's site: the page (which carries its style and the program's script, and starts
# the program), the program's module (which carries the packed files), the web app manifest with
# the icons that our icon tool draws, and the service worker that keeps them all for offline
# play, as static files in site/, made afresh each time so that nothing an earlier build put
# there stays.
set(site_dir ${PROJECT_BINARY_DIR}/site)
set(site_shell ${PROJECT_SOURCE_DIR}/web/index.html)
set(site_manifest ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest)
set(site_worker ${PROJECT_SOURCE_DIR}/web/service_worker.js)

# make_icon for this machine, then the icons it draws.
include(ExternalProject)
set(host_tools ${PROJECT_BINARY_DIR}/host_tools)
ExternalProject_Add(host_make_icon
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${host_tools}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  BUILD_BYPRODUCTS ${host_tools}/make_icon
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
set(web_icons ${PROJECT_BINARY_DIR}/web_icons)
set(web_icon_files ${web_icons}/pellmark-192.png ${web_icons}/pellmark-512.png ${web_icons}/pellmark-maskable.png)
add_custom_command(OUTPUT ${web_icon_files}
  COMMAND ${host_tools}/make_icon --web ${web_icons}
  DEPENDS host_make_icon ${host_tools}/make_icon
  COMMENT "Drawing the page's icons"
  VERBATIM)

add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${site_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}
  COMMAND ${CMAKE_COMMAND} -E copy
          $<TARGET_FILE_DIR:pellmark>/pellmark.wasm ${site_manifest} ${web_icon_files} ${site_dir}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${site_shell} -DPROGRAM=$<TARGET_FILE:pellmark>
          -DOUTPUT=${site_dir}/index.html -P ${PROJECT_SOURCE_DIR}/cmake/site_page.cmake
  COMMAND ${CMAKE_COMMAND} -DSITE=${site_dir} -DTEMPLATE=${site_worker}
          -P ${PROJECT_SOURCE_DIR}/cmake/service_worker.cmake
  DEPENDS pellmark ${site_shell} ${site_manifest} ${site_worker} ${web_icon_files}
          ${PROJECT_SOURCE_DIR}/cmake/service_worker.cmake ${PROJECT_SOURCE_DIR}/cmake/site_page.cmake
  COMMENT "Putting the site together in ${site_dir}"
  VERBATIM)
