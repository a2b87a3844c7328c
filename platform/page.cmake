# The page build's own targets: giflib compiled from Debian's source, the page back end, main()
# and the link options that make the program a page's WebAssembly module.
set(PELLMARK_GIFLIB_SOURCE "" CACHE PATH "giflib's unpacked source (scripts/web.sh fetches Debian's)")
if(NOT EXISTS "${PELLMARK_GIFLIB_SOURCE}/dgif_lib.c")
  message(FATAL_ERROR "PELLMARK_GIFLIB_SOURCE must name giflib's source folder (bash scripts/web.sh fetches it)")
endif()
# The decoder's part only; not our code, so none of our warnings.
add_library(page_giflib STATIC
  ${PELLMARK_GIFLIB_SOURCE}/dgif_lib.c ${PELLMARK_GIFLIB_SOURCE}/gif_err.c
  ${PELLMARK_GIFLIB_SOURCE}/gifalloc.c ${PELLMARK_GIFLIB_SOURCE}/openbsd-reallocarray.c)
target_include_directories(page_giflib SYSTEM PUBLIC ${PELLMARK_GIFLIB_SOURCE})
target_compile_options(page_giflib PRIVATE -w)

set(page_dir ${CMAKE_CURRENT_LIST_DIR})

function(page_targets)
  # Text comes from the browser's renderer.
  target_link_options(platform_draw INTERFACE "SHELL:--js-library ${page_dir}/draw/font_page.js")
  set_property(TARGET platform_draw APPEND PROPERTY INTERFACE_LINK_DEPENDS ${page_dir}/draw/font_page.js)

  add_library(platform_page STATIC backend/page_display.cpp)
  target_include_directories(platform_page PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(platform_page PUBLIC platform_display PRIVATE platform_page_route pellmark_warnings)
  target_link_options(platform_page INTERFACE "SHELL:--js-library ${page_dir}/backend/page_display.js")
  set_property(TARGET platform_page APPEND PROPERTY INTERFACE_LINK_DEPENDS ${page_dir}/backend/page_display.js)

  # main() and what the program needs to run in a page: the wait sleeps through Asyncify (its
  # one sleeping import is pageSleep), the pictures and the program's icon are packed into the
  # module's data (no request of their own before the program can start), and the heap grows as
  # windows are made. Asyncify instruments only the path from main() to that sleep, which runs
  # through one virtual call (the display's); the rest runs as compiled, a third smaller and
  # faster. Names that the optimiser inlined away draw a warning and change nothing. The link
  # optimises for size (the module and its script); the code itself is compiled for speed by
  # the build type scripts/web.sh gives, which also leaves the browser fewer functions to
  # compile one by one as they are first called. The link's optimiser would inline every
  # function with one caller, however large, and so pulled the program's whole set-up into
  # main, where Asyncify instruments each call: a 30 KB function that the browser compiled
  # and ran slowly before the first board; only small ones are inlined so. The file system is
  # the one compiled into the module (WasmFS) rather than the one in the script: the script
  # shrinks from 77 to 30 KB, which the page must parse and run before the program starts.
  add_library(platform_main STATIC startup/page_startup.cpp)
  target_link_libraries(platform_main PUBLIC platform_toolkit platform_startup platform_page PRIVATE pellmark_warnings)
  target_link_options(platform_main INTERFACE
    "SHELL:--js-library ${page_dir}/startup/page_startup.js"
    -sASYNCIFY "SHELL:-sASYNCIFY_IMPORTS=[\"pageSleep\"]" -sASYNCIFY_STACK_SIZE=16384
    -sASYNCIFY_IGNORE_INDIRECT=1 "SHELL:-sASYNCIFY_ADD=[\"main\",\"__original_main\",\"*runFromPage*\",\"programEntry*\",\"*eventLoop*\",\"Wait*\",\"*sleepUntilInput*\",\"*sleepUntilEvents*\"]"
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sWASMFS -Os
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=100
    "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/gfx@/gfx"
    "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/pellmark.info@/pellmark.info")
  file(GLOB pictures ${PROJECT_SOURCE_DIR}/gfx/*)
  set_property(TARGET platform_main APPEND PROPERTY INTERFACE_LINK_DEPENDS
    ${page_dir}/startup/page_startup.js ${PROJECT_SOURCE_DIR}/pellmark.info ${pictures})

  # The page shows no window icons; the program links this empty stand-in for the icon's pixels.
  add_library(program_icon INTERFACE)
endfunction()
