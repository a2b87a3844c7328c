# Writes OUT from the page PAGE with the program's script LOADER put inside it, in place of the
# page's one line that loads it from a file: the page then needs no request for it, and the
# browser reads it while the module is still on its way.
#   cmake -DPAGE=web/index.html -DLOADER=pellmark.js -DOUT=site/index.html -P inline_loader.cmake
set(marker "<script src=\"pellmark.js\"></script>")
file(READ ${PAGE} page)
file(READ ${LOADER} loader)
string(FIND "${page}" "${marker}" first)
string(FIND "${page}" "${marker}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "inline_loader.cmake: ${PAGE} must load pellmark.js on exactly one line: ${marker}")
endif()
# Inside a script element the browser ends the script at the first "</script" and treats
# "<!--" specially; a loader holding either cannot stand in the page as it is.
string(TOLOWER "${loader}" lower)
string(FIND "${lower}" "</script" closing)
string(FIND "${lower}" "<!--" comment)
if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
  message(FATAL_ERROR "inline_loader.cmake: ${LOADER} holds \"</script\" or \"<!--\" and cannot be put inside the page")
endif()
string(REPLACE "${marker}" "<script>\n${loader}</script>" page "${page}")
file(WRITE ${OUT} "${page}")
