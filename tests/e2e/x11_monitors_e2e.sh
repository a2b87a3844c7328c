#!/usr/bin/env bash
# End to end on a wide X screen split into RandR monitors: the installed game opens its main
# window on the monitor that holds the pointer, on the primary one when the pointer is on none,
# and its dialogs on the monitor of their main window's middle; a dialog raised again asks the
# window manager to activate it with a server timestamp.
# Usage: x11_monitors_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools xrandr xdotool xwininfo xtrace
xvfb_screen=2560x1024x24 start_xvfb

# Xvfb's one output makes a monitor of the whole screen; a monitor named with that output takes
# its place as the left half, and one with no output is the right half.
xrandr --setmonitor left 1280/340x1024/270+0+0 screen >/dev/null
xrandr --setmonitor right 1280/340x1024/270+1280+0 none
xrandr --listmonitors | grep -q '1280/[0-9]*x1024/[0-9]*+1280+0' || fail "no right monitor: $(xrandr --listmonitors)"

# Whether the window lies entirely in the columns from left to right (excluded).
inside() {  # window, left, right
  local x w
  x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p')
  w=$(xwininfo -id "$1" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p')
  [ "$x" -ge "$2" ] && [ $((x + w)) -le "$3" ]
}
where() { xwininfo -id "$1" | grep -E 'Absolute upper-left X|Width'; }

for case in "left 300 0 1280" "right 2000 1280 2560"; do
  read -r name pointer left right <<<"$case"
  say "pointer on the $name monitor"
  xdotool mousemove "$pointer" 500
  start_game "$game"
  inside "$win" "$left" "$right" || fail "with the pointer at x $pointer the main window is not on the $name monitor: $(where "$win")"
  click_about
  about=$(game_window About) || fail "About did not open"
  inside "$about" "$left" "$right" || fail "the About window is not on its main window's $name monitor: $(where "$about")"
  quit_game
done

# A main window moved across both monitors, its left edge on the left one and its middle on the
# right one: its dialog goes where its middle is.
say "main window across both monitors"
xdotool mousemove 300 500
start_game "$game"
moved_x=$((1280 - width / 2 + 40))
left_x() { xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p'; }
xdotool windowmove "$win" "$moved_x" 100
wait_until 5 eval '[ "$(left_x)" = "$moved_x" ]' || fail "the main window did not move: $(where "$win")"
click_about
about=$(game_window About) || fail "About did not open"
inside "$about" 1280 2560 || fail "the About window is not on the monitor of its main window's middle: $(where "$about"), main window $(where "$win")"
quit_game

say "pointer between monitors: the primary one"
xrandr --delmonitor right
xrandr --setmonitor '*right' 1000/270x1024/270+1560+0 none
xrandr --listmonitors | grep -q '\*right 1000/[0-9]*x1024/[0-9]*+1560+0' || fail "no primary monitor: $(xrandr --listmonitors)"
xdotool mousemove 1400 500
start_game "$game"
inside "$win" 1560 2560 || fail "with the pointer on no monitor the main window is not on the primary: $(where "$win")"
quit_game
[ ! -s "$work/err" ] || fail "the game wrote on standard error: $(cat "$work/err")"

# _NET_ACTIVE_WINDOW with time 0 is passed over by focus-stealing prevention: the request must
# carry the latest time the server gave. xtrace stands between the game and the server as a
# display of its own and logs every request.
say "About opened again is raised with a server timestamp"
proxy=50
while [ -e "/tmp/.X11-unix/X$proxy" ]; do proxy=$((proxy + 1)); done
xtrace -n -k -D ":$proxy" -d "$DISPLAY" -o "$work/xtrace.log" >/dev/null 2>&1 &
e2e_pids+=("$!")
wait_until 10 test -e "/tmp/.X11-unix/X$proxy" || fail "xtrace did not start"
xdotool mousemove 300 500
start_game env DISPLAY=":$proxy" "$game"
click_about
game_window About >/dev/null || fail "About did not open"
click_about
# The data's second word, after the source (1, an application), is the timestamp.
activation() { grep '_NET_ACTIVE_WINDOW' "$work/xtrace.log" | grep -o 'data=0x01,0x00,0x00,0x00,[^;]*' | tail -n1; }
wait_until 5 eval '[ -n "$(activation)" ]' || fail "raising About sent no _NET_ACTIVE_WINDOW"
[[ "$(activation)" != data=0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,* ]] \
  || fail "_NET_ACTIVE_WINDOW was sent with time 0: $(activation)"
quit_game

echo "x11 monitors e2e: passed"
