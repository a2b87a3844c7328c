#!/usr/bin/env bash
# End to end on a high-density X screen: the installed game takes its scale from the X resources'
# Xft.dpi (as loaded by xrdb), from GDK_SCALE or from PELLMARK_SCALE, and a match is played by
# clicks at the scaled window's pixels. Bad values are passed over; a scale that does not fit on
# the screen gives way to the largest that does.
# Usage: scale_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools xrdb xdotool import convert compare
xvfb_screen=3840x2160x24 start_xvfb

# Starts the game with the given environment settings and checks its window is scale times the
# size at scale 1 (624 × 456).
start_scaled() {  # expected scale, then env settings
  scale=$1; shift
  start_game env -u PELLMARK_SCALE -u GDK_SCALE "$@" "$game"
  [ "$width" -eq $((624 * scale)) ] && [ "$height" -eq $((456 * scale)) ] \
    || fail "with $* the window is ${width}x$height, not scale $scale's $((624 * scale))x$((456 * scale))"
}

say "Xft.dpi: 192 from the X resources: scale 2, and a match played by clicks"
printf 'Xft.dpi:\t192\n' | xrdb -merge
start_scaled 2
shot
cell_shows 0 1 0 || fail "the empty cell is not its picture in blocks of 2 × 2"
win_match
result=$(game_window 'Game Completed')
[ "$(xdotool getwindowgeometry "$result" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')" -ge 700 ] \
  || fail "the result window was not drawn at scale 2"
click_new_game
wait_until 10 eval 'shot && cell_shows 0 1 0' || fail "New Game did not clear the board at scale 2"
quit_game

say "PELLMARK_SCALE=3 beats GDK_SCALE=1 and Xft.dpi: 192"
start_scaled 3 PELLMARK_SCALE=3 GDK_SCALE=1
play 3 3 2
quit_game

say "GDK_SCALE=2 without Xft.dpi: scale 2"
xrdb -remove
start_scaled 2 GDK_SCALE=2
play 6 7 2
play 7 7 1
say "idle at scale 2: no CPU time in 10 s"
sleep 1
before=$(cpu_ticks "$game_pid")
sleep 10
idle=$(( $(cpu_ticks "$game_pid") - before ))
[ "$idle" -eq 0 ] || fail "the idle game at scale 2 used $idle CPU ticks in 10 s"
quit_game

say "bad values are passed over: PELLMARK_SCALE=abc and GDK_SCALE=1.5 leave Xft.dpi: 288 to decide"
printf 'Xft.dpi:\t288\n' | xrdb -merge
start_scaled 3 PELLMARK_SCALE=abc GDK_SCALE=1.5
play 12 15 2
quit_game
start_scaled 3 PELLMARK_SCALE=0 GDK_SCALE=
quit_game
xrdb -remove
printf 'Xft.dpi:\tlarge\n' | xrdb -merge
start_scaled 1 GDK_SCALE=-2
quit_game

say "PELLMARK_SCALE=4 on a 1920 × 1368 screen: the largest scale that fits, here exactly 3"
xrdb -remove
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
xvfb_screen=1920x1368x24 start_xvfb
start_scaled 3 PELLMARK_SCALE=4
play 0 1 2
quit_game

echo "scale e2e: passed"
