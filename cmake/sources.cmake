# The portable sources, named once: the rules, the settings and the icon reader (and the GIF
# reader, for the fuzz targets). Every build that needs them (the program, the clang check, the
# fuzz targets, the PowerPC cross-build) takes them from here.
get_filename_component(pellmark_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(PELLMARK_GAME_SOURCES ${pellmark_root}/game/board.cpp ${pellmark_root}/game/match.cpp)
set(PELLMARK_CONFIG_SOURCES ${pellmark_root}/config/settings.cpp)
set(PELLMARK_ICON_SOURCES
  ${pellmark_root}/platform/icon/icon.cpp
  ${pellmark_root}/platform/icon/icon_classic.cpp
  ${pellmark_root}/platform/icon/icon_png.cpp
  ${pellmark_root}/platform/icon/icon_text.cpp)
set(PELLMARK_GIF_SOURCES ${pellmark_root}/platform/draw/gif_file.cpp)
# The accessibility setting's hand-written wire format reader: no library, portable, fuzzed and
# tested on the PowerPC build too.
set(PELLMARK_BUS_WIRE_SOURCES ${pellmark_root}/platform/a11y/bus_wire.cpp)
