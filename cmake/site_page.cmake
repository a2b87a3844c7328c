# Writes the site's page: TEMPLATE (web/index.html) with the program's script put in place of
# @PELLMARK_PROGRAM@, word for word (the script is not read for CMake's variables).
#   cmake -DTEMPLATE=web/index.html -DPROGRAM=pellmark.js -DOUTPUT=site/index.html -P site_page.cmake
file(READ ${TEMPLATE} page)
file(READ ${PROGRAM} program)
string(TOLOWER "${program}" lower)
string(FIND "${lower}" "</script" closing)
string(FIND "${lower}" "<!--" comment)
if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
  message(FATAL_ERROR "site_page.cmake: ${PROGRAM} holds </script or <!--, which the page would not read as script")
endif()
string(FIND "${page}" "@PELLMARK_PROGRAM@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "site_page.cmake: ${TEMPLATE} has no @PELLMARK_PROGRAM@")
endif()
string(REPLACE "@PELLMARK_PROGRAM@" "${program}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
