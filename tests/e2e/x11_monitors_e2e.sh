#!/usr/bin/env bash
# End to end on a wide X screen split into RandR monitors: the installed game opens its main
# window on the monitor that holds the pointer, on the primary one when the pointer is on none,
# and its dialogs on their main window's monitor.
# Usage: x11_monitors_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
for tool in xrandr xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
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

say "pointer between monitors: the primary one"
xrandr --delmonitor right
xrandr --setmonitor '*right' 1000/270x1024/270+1560+0 none
xrandr --listmonitors | grep -q '\*right 1000/[0-9]*x1024/[0-9]*+1560+0' || fail "no primary monitor: $(xrandr --listmonitors)"
xdotool mousemove 1400 500
start_game "$game"
inside "$win" 1560 2560 || fail "with the pointer on no monitor the main window is not on the primary: $(where "$win")"
quit_game
[ ! -s "$work/err" ] || fail "the game wrote on standard error: $(cat "$work/err")"

echo "x11 monitors e2e: passed"
