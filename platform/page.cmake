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

  pellmark_library(platform_page SOURCES backend/page_display.cpp
    PUBLIC platform_display PRIVATE platform_page_route)
  target_link_options(platform_page INTERFACE "SHELL:--js-library ${page_dir}/backend/page_display.js")
  set_property(TARGET platform_page APPEND PROPERTY INTERFACE_LINK_DEPENDS ${page_dir}/backend/page_display.js)

  # The files the program reads, packed into it as constant arrays and read in place: the
  # pictures and the program's icon, where a desktop start finds them beside the program. They
  # are in the module's data, so that the program needs no request of its own before it can
  # start, and no file system: a file system compiled in (WasmFS) built its tree and copied
  # every file into it before main(), a few milliseconds of each start.
  file(GLOB pictures RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/gfx/*)
  set(packed ${pictures} pellmark.info)
  list(TRANSFORM packed PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE packed_paths)
  set(packed_source ${CMAKE_CURRENT_BINARY_DIR}/packed_files_data.cpp)
  add_custom_command(OUTPUT ${packed_source}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DFILES=${packed}" -DOUTPUT=${packed_source}
            -P ${PROJECT_SOURCE_DIR}/cmake/pack_files.cmake
    DEPENDS ${packed_paths} ${PROJECT_SOURCE_DIR}/cmake/pack_files.cmake VERBATIM)
  target_sources(platform_system PRIVATE system/packed_files.cpp system/packed_file_read.cpp ${packed_source})
  # The icon reader opens files through the same descriptors.
  target_link_libraries(platform_icon PRIVATE platform_system)

  # main() and what the program needs to run in a page: the wait sleeps through Asyncify (its
  # one sleeping import is pageSleep), the program has no file system (its files are packed
  # into it, above), and the heap grows as windows are made. Asyncify instruments only the path
  # from main() to that sleep, which runs through one virtual call (the display's); the rest
  # runs as compiled, a third smaller and faster. Names that the optimiser inlined away draw a
  # warning and change nothing. The link optimises for size (the module and its script); the
  # code itself is compiled for speed by the build type scripts/web.sh gives, which also leaves
  # the browser fewer functions to compile one by one as they are first called. The link's optimiser would inline every
  # function with one caller, however large, and so pulled the program's whole set-up into
  # main, where Asyncify instruments each call: a 30 KB function that the browser compiled
  # and ran slowly before the first board; only small ones are inlined so.
  # The accessible tree mirrored into the page's DOM, for the browser's screen reader.
  pellmark_library(platform_page_a11y SOURCES a11y/accessible_tree.cpp a11y/page_mirror.cpp a11y/page_dom_sink.cpp
    PUBLIC platform_toolkit PRIVATE platform_page)
  target_link_options(platform_page_a11y INTERFACE "SHELL:--js-library ${page_dir}/a11y/page_mirror.js")
  set_property(TARGET platform_page_a11y APPEND PROPERTY INTERFACE_LINK_DEPENDS ${page_dir}/a11y/page_mirror.js)

  pellmark_library(platform_main SOURCES startup/page_startup.cpp
    PUBLIC platform_toolkit platform_startup platform_page platform_page_a11y)
  target_link_options(platform_main INTERFACE
    "SHELL:--js-library ${page_dir}/startup/page_startup.js"
    -sASYNCIFY "SHELL:-sASYNCIFY_IMPORTS=[\"pageSleep\"]" -sASYNCIFY_STACK_SIZE=16384
    -sASYNCIFY_IGNORE_INDIRECT=1 "SHELL:-sASYNCIFY_ADD=[\"main\",\"__original_main\",\"*runFromPage*\",\"programEntry*\",\"*eventLoop*\",\"Wait*\",\"*sleepUntilInput*\",\"*sleepUntilEvents*\"]"
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFILESYSTEM=0 -Os
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=100)
  set_property(TARGET platform_main APPEND PROPERTY INTERFACE_LINK_DEPENDS ${page_dir}/startup/page_startup.js)

  # The page shows no window icons; the program links this empty stand-in for the icon's pixels.
  add_library(program_icon INTERFACE)
endfunction()
