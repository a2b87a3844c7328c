# Writes SITE/service-worker.js from TEMPLATE: every other file of the site with its SHA-256, and
# a version made of them all, which names the worker's cache. A build whose files differ in any
# byte gets a worker that differs too, and browsers take it on the next load.
#   cmake -DSITE=folder -DTEMPLATE=web/service_worker.js -P service_worker.cmake
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names service-worker.js)
list(SORT names)
set(PELLMARK_FILES "")
set(all "")
foreach(name IN LISTS names)
  if(IS_DIRECTORY ${SITE}/${name})
    message(FATAL_ERROR "service_worker.cmake: the site holds a folder, ${name}, which the worker does not keep")
  endif()
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND PELLMARK_FILES "\n  ['${name}', '${hash}'],")
  string(APPEND all "${name} ${hash}\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 PELLMARK_VERSION)
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
