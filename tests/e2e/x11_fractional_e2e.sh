#!/usr/bin/env bash
# End to end at fractional scales on X11: Xft.dpi 120 and 144 (as xrdb loads them) and
# PELLMARK_SCALE=1.5 give windows of 780 × 570 and 936 × 684 pixels whose pixels (labels, board,
# bevels) are the display in memory's at that scale, and a real click at a cell's centre places
# a mark there. A scale that does not fit gives way to the largest fractional one that does.
# Usage: x11_fractional_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
build=$(cd "$1" && pwd)
install_game "$build"
need_tools xrdb xdotool import convert compare
shot_tool=$build/tests/memory_shot
[ -x "$shot_tool" ] || fail "$shot_tool is not built"
# The sizes above are the layout's with the font it was drawn for: DejaVu Sans, offered alone
# through a private fontconfig configuration whatever else the machine has installed.
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$dejavu" ] || fail "$dejavu is missing (fonts-dejavu-core)"
mkdir -p "$work/fonts"
ln -s "$dejavu" "$work/fonts/"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$work/fonts</dir><cachedir>$work/fontcache</cachedir></fontconfig>
CONF
export FONTCONFIG_FILE=$work/fonts.conf
xvfb_screen=1920x1200x24 start_xvfb

# The display in memory's main window at the scale (PELLMARK_SCALE's value) after the clicks
# (row,column ...), as $work/memory.png.
memory_shot() {  # scale, cells
  MEMORY_SHOT=$work/memory.ppm MEMORY_SHOT_CELLS=$2 PELLMARK_SCALE=$1 "$shot_tool" >"$work/shot.log" 2>&1 \
    || fail "memory_shot at $1 failed: $(tail -n 20 "$work/shot.log")"
  convert "$work/memory.ppm" "$work/memory.png"
}
# Pixels of the area (WxH+X+Y) that differ between the last screenshot and the memory shot.
differing() {
  convert "$work/shot.png" -crop "$1" +repage "$work/a.png"
  convert "$work/memory.png" -crop "$1" +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}
# The last screenshot's centre pixel of the cell, in the window's pixels at the scale.
centre_of() {  # row, column
  local left right top bottom
  left=$(cell_left "$2") right=$(cell_right "$2")
  top=$(cell_top "$1") bottom=$(cell_bottom "$1")
  echo $(((left + right) / 2)) $(((top + bottom) / 2))
}
# The picture's own centre pixel: a cell's centre shows it unmixed at any scale.
picture_centre() { convert "$work/gfx.good/$1.gif" -crop 1x1+16+16 +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }

# One run: the window's size, its pixels against the memory's, a click at a cell's centre.
check_run() {  # what sets the scale, units, expected width, height, env settings...
  local what=$1 expected_w=$3 expected_h=$4
  units=$2; shift 4
  say "$what: a window of ${expected_w}x$expected_h"
  start_game env -u PELLMARK_SCALE -u GDK_SCALE "$@" "$game"
  [ "$width" -eq "$expected_w" ] && [ "$height" -eq "$expected_h" ] \
    || fail "$what: the window is ${width}x$height, not ${expected_w}x$expected_h"
  memory_shot "$(awk "BEGIN { print $units / 120 }")" ""
  wait_until 10 eval 'shot && [ "$(differing "${width}x$height+0+0")" = 0 ]' \
    || fail "$what: $(differing "${width}x$height+0+0") pixels differ from the display in memory's"
  # The labels alone, so that a failure says where.
  layout
  [ "$(differing "$((width - side_left))x$height+$side_left+0")" = 0 ] \
    || fail "$what: the side column's labels differ from the display in memory's"
  say "$what: a click at the centre of cell 6,8 places X there"
  read -r x y < <(centre_of 6 8)
  click "$x" "$y"
  want=$(picture_centre 2)
  wait_until 10 eval 'shot && [ "$(pixel "$x" "$y")" = "$want" ]' \
    || fail "$what: the cell's centre shows $(pixel "$x" "$y"), not X's $want"
  memory_shot "$(awk "BEGIN { print $units / 120 }")" "6,8"
  [ "$(differing "${width}x$height+0+0")" = 0 ] \
    || fail "$what: after the click $(differing "${width}x$height+0+0") pixels differ from the display in memory's"
  read -r x y < <(centre_of 6 9)
  click "$x" "$y"
  want=$(picture_centre 1)
  wait_until 10 eval 'shot && [ "$(pixel "$x" "$y")" = "$want" ]' || fail "$what: the second click placed no O"
  quit_game
}

printf 'Xft.dpi:\t120\n' | xrdb -merge
check_run "Xft.dpi 120" 150 780 570
printf 'Xft.dpi:\t144\n' | xrdb -merge
check_run "Xft.dpi 144" 180 936 684
xrdb -remove
check_run "PELLMARK_SCALE=1.5" 180 936 684 PELLMARK_SCALE=1.5
printf 'Xft.dpi:\t96\n' | xrdb -merge
check_run "PELLMARK_SCALE=1.25 over Xft.dpi 96" 150 780 570 PELLMARK_SCALE=1.25 GDK_SCALE=2
xrdb -remove

say "PELLMARK_SCALE=4 on a 1366 × 768 screen: the largest fractional scale that fits, 202/120"
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
xvfb_screen=1366x768x24 start_xvfb
units=202
start_game env -u GDK_SCALE PELLMARK_SCALE=4 "$game"
[ "$width" -eq "$(pt 624)" ] && [ "$height" -eq "$(pt 456)" ] && [ "$height" -le 768 ] \
  || fail "PELLMARK_SCALE=4 on 1366 x 768 gave ${width}x$height, not $(pt 624)x$(pt 456)"
read -r x y < <(centre_of 0 1)
click "$x" "$y"
want=$(picture_centre 2)
wait_until 10 eval 'shot && [ "$(pixel "$x" "$y")" = "$want" ]' || fail "the click at scale 202/120 placed no X"
quit_game

echo "x11 fractional e2e: passed"
