#!/usr/bin/env bash
# End to end under a real window manager (openbox on a private Xvfb): the window's properties,
# dialogs that stay above the board, the frame's close button, windows destroyed by another
# client, and the X server going away.
# Usage: wm_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
start_xvfb
start_openbox

# The frame openbox put around a client window: "x y width height" on the root.
frame_of() {
  local id=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  parent=$id
  while :; do
    local up
    up=$(xwininfo -children -id "$parent" | awk '/Parent window id:/ {print $4}')
    [ "$up" = "$root" ] && break
    parent=$up
  done
  xwininfo -id "$parent" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                                /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
# Clicks openbox's close button: the rightmost button of the title bar.
click_frame_close() {
  local x y w h
  read -r x y w h < <(frame_of "$1")
  xdotool mousemove $((x + w - 12)) $((y + 10)) click 1
}
# Windows of the game's process that the window manager lists, bottom to top.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
above() {  # whether window $1 is stacked above window $2
  local order i=0 a=-1 b=-1
  for order in $(stacking); do
    [ $((order)) -eq $(($1)) ] && a=$i
    [ $((order)) -eq $(($2)) ] && b=$i
    i=$((i + 1))
  done
  [ "$a" -gt "$b" ] && [ "$b" -ge 0 ]
}
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*'; }

say "properties of the main window"
start_game "$game"
xprop -id "$win" WM_CLASS | grep -qF 'WM_CLASS(STRING) = "pellmark", "Pellmark"' || fail "WM_CLASS: $(xprop -id "$win" WM_CLASS)"
xprop -id "$win" _NET_WM_NAME | grep -qF '"\"Pellmark\" v1.1"' || fail "_NET_WM_NAME: $(xprop -id "$win" _NET_WM_NAME)"
xprop -id "$win" _NET_WM_PID | grep -q "= $game_pid\$" || fail "_NET_WM_PID does not name the game"
xprop -id "$win" WM_CLIENT_MACHINE | grep -qF "\"$(hostname)\"" || fail "WM_CLIENT_MACHINE: $(xprop -id "$win" WM_CLIENT_MACHINE)"
xprop -id "$win" WM_NORMAL_HINTS >"$work/hints"
grep -q "minimum size: ${width} by ${height}" "$work/hints" && grep -q "maximum size: ${width} by ${height}" "$work/hints" \
  || fail "the main window can be resized: $(cat "$work/hints")"
xprop -id "$win" _NET_WM_ICON >"$work/icon"
for size in 16 32 48 64 128; do
  grep -q "Icon ($size x $size)" "$work/icon" || fail "_NET_WM_ICON has no $size x $size picture"
done
# Centred on the screen, frame and all, within a few pixels.
read -r fx fy fw fh < <(frame_of "$win")
[ $(( (1024 - fw) / 2 - fx )) -le 4 ] && [ $(( fx - (1024 - fw) / 2 )) -le 4 ] \
  && [ $(( (768 - fh) / 2 - fy )) -le 24 ] && [ $(( fy - (768 - fh) / 2 )) -le 24 ] \
  || fail "the main window is not centred: frame at $fx,$fy, $fw x $fh"

say "dialogs stay above the board"
click_about
about=$(game_window About) || fail "About did not open"
win_match
result=$(game_window 'Game Completed') || fail "no result window"
[ $(($(transient_for "$result"))) -eq $((win)) ] || fail "the result window is not transient for the main window"
[ $(($(transient_for "$about"))) -eq $((win)) ] || fail "the About window is not transient for the main window"
xprop -id "$result" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG || fail "the result window is no dialog"
# openbox gives the focus to the window clicked: once it has, the click has been through the
# window manager, and whatever it did to the stacking is done.
active_is_main() { [ $(($(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*'))) -eq $((win)) ]; }
click "$(cell_x 9)" "$(cell_y 9)"
wait_until 5 active_is_main || fail "a click on the board did not reach the main window"
above "$result" "$win" || fail "a click on the board buried the result window"
above "$about" "$win" || fail "a click on the board buried the About window"

say "the frame's close button"
click_frame_close "$about"
wait_until 5 eval '! xdotool search --all --pid "$game_pid" --name "^About\$" >/dev/null' \
  || fail "the close button of About's frame did not close it"
# The game still answers: About opens again.
click_about
game_window About >/dev/null || fail "closing About's frame left a game that does not answer"
click_frame_close "$win"
wait_game_end 5
[ "$status" -eq 0 ] || fail "the close button of the main window's frame ended the game with status $status"

say "windows destroyed by another client"
start_game "$game"
click_about
about=$(game_window About) || fail "About did not open"
xdotool windowclose "$about"
play 4 4 2
kill -0 "$game_pid" || fail "destroying About ended the game"
xdotool windowclose "$win"
wait_game_end 5
[ "$status" -eq 0 ] || fail "destroying the main window ended the game with status $status"
[ ! -s "$work/err" ] || fail "destroying the main window was reported: $(cat "$work/err")"

say "the X server goes away"
start_game "$game"
play 2 2 2
expect_end_when_killed "$xvfb_pid" "X server" "lost the connection to the X display $DISPLAY"

echo "wm e2e: passed"
