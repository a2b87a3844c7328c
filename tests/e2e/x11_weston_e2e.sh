#!/usr/bin/env bash
# Windows that cannot be resized, end to end on X11: the game through weston's Xwayland (weston's
# own X window manager) keeps its size when a maximize is asked for, and its windows say they
# offer no maximize; where a window is made larger than its layout from outside, the layout is
# drawn centred in it and a click at a cell's centre still plays that cell.
# Usage: x11_weston_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools weston Xwayland xdotool xprop xwininfo import convert python3
request_state=$(dirname "$0")/wm_state_request.py

geometry_of() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
motif_hints() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //'; }
net_wm_state() { xprop -id "$1" _NET_WM_STATE | sed 's/.*= //'; }

say "weston with Xwayland on Xvfb"
start_xvfb
host_display=$DISPLAY
weston_init
start_weston --xwayland
xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
[ -n "$xwayland_display" ] || fail "weston started no Xwayland: $(tail -n 20 "$work/weston.log")"
export DISPLAY=$xwayland_display

say "the main window on weston's X window manager: its size, and no maximize offered"
start_wait=30 start_game env -u WAYLAND_DISPLAY "$game"
size=${width}x$height
# Flags 3 (functions, decorations); functions move, minimize, close; decorations border,
# title, menu, minimize: neither resize nor maximize.
[ "$(motif_hints "$win")" = "0x3, 0x2c, 0x3a, 0x0, 0x0" ] || fail "_MOTIF_WM_HINTS are $(motif_hints "$win")"
xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified minimum size: $width by $height" \
  && xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified maximum size: $width by $height" \
  || fail "WM_NORMAL_HINTS do not hold the window at $size: $(xprop -id "$win" WM_NORMAL_HINTS)"

say "a maximize asked for (as a pager or shortcut would): the window stays $size"
python3 "$request_state" "$win" add MAXIMIZED_VERT MAXIMIZED_HORZ
# weston maximizes (the window is made the output's size), the game asks the state away, and
# weston gives back the size.
sleep 1
wait_until 10 eval '[ "$(geometry_of "$win")" = "$size" ] && ! net_wm_state "$win" | grep -q MAXIMIZED' \
  || fail "after a maximize the window is $(geometry_of "$win") with state $(net_wm_state "$win"), not $size"
say "and again, toggled: still $size"
python3 "$request_state" "$win" toggle MAXIMIZED_VERT MAXIMIZED_HORZ
sleep 1
wait_until 10 eval '[ "$(geometry_of "$win")" = "$size" ] && ! net_wm_state "$win" | grep -q MAXIMIZED' \
  || fail "after a second maximize the window is $(geometry_of "$win"), not $size"
kill -0 "$game_pid" || fail "the game ended"
# Its layout is back at the window's top-left corner, drawn whole, and plays.
wait_until 10 eval 'shot && cell_shows 0 1 0' || fail "after the maximize the board is not where it belongs"
play 3 4 2
quit_game
kill "$weston_pid"; wait "$weston_pid" 2>/dev/null || true
export DISPLAY=$host_display

say "a window made larger from outside (no manager): the layout drawn centred, clicks follow it"
start_game "$game"
xdotool windowsize "$win" $((width + 200)) $((height + 100))
grown() { [ "$(geometry_of "$win")" = "$((width + 200))x$((height + 100))" ]; }
wait_until 10 grown || fail "the window did not grow: $(geometry_of "$win")"
# The first cell's picture now starts 100, 50 pixels in; the window's background shows around.
centred() {
  shot
  convert "$work/shot.png" -crop "32x32+$((100 + $(cell_left 1)))+$((50 + $(cell_top 0)))" +repage "$work/cell.png"
  [ "$(compare -metric AE "$work/cell.png" "$work/gfx.good/0.gif" null: 2>&1)" = "0" ] && [ "$(pixel 5 5)" = "#AAAAAA" ]
}
wait_until 10 centred || fail "the layout is not centred in the larger window"
click $((100 + $(cell_x 5))) $((50 + $(cell_y 2)))
shows_x() {
  shot
  convert "$work/shot.png" -crop "32x32+$((100 + $(cell_left 5)))+$((50 + $(cell_top 2)))" +repage "$work/cell.png"
  [ "$(compare -metric AE "$work/cell.png" "$work/gfx.good/2.gif" null: 2>&1)" = "0" ]
}
wait_until 10 shows_x || fail "a click at the centred cell's centre placed no X there"
# Quit Program, where the centred layout has it.
layout
click $((100 + side_x)) $((50 + quit_y))
wait_game_end 10
[ "$status" -eq 0 ] || fail "the game ended with status $status"

echo "x11 weston e2e: passed"
