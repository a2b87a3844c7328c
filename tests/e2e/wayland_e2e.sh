#!/usr/bin/env bash
# End to end on Wayland: the installed game in weston nested in a private Xvfb, where weston
# frames no client and our own title bar is drawn; clicks go through xdotool on weston's X window
# and pixels are read from screenshots of it. Then the compositor going away, the idle game, and
# sway, which draws the frame itself, where sway can run here; on both, every window sends min =
# max size. The choice between X11 and Wayland is display_choice_e2e's.
# Usage: wayland_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools weston xdotool import convert od awk
xvfb_screen=2048x1536x24
start_xvfb
weston_init

# --- The compositor's picture -------------------------------------------------------------

# Our title bars in the last screen, one "x y width height" line each, the window's top-left
# corner first: a raised bevel as wide as a window with the close gadget's X at its right end.
our_bars() {
  convert "$work/screen.png" -depth 8 rgb:- | od -An -v -tx1 -w3 | awk -v width="$out_w" '
    { c = $1 $2 $3
      row = row (c == "ffffff" ? "W" : c == "555555" ? "D" : c == "000000" ? "K" : ".")
      if (++n == width) { rows[r++] = row; row = ""; n = 0 } }
    function whites(len,   s) { s = ""; while (length(s) < len) s = s "W"; return s }
    END {
      for (y = 0; y < r; y++) {
        s = rows[y]; off = 0
        while (match(s, /D+/)) {
          x = off + RSTART - 1; len = RLENGTH   # x: the dark bottom edge, one right of the corner
          off += RSTART + RLENGTH - 1; s = substr(s, RSTART + RLENGTH)
          if (len < 100 || x < 1) continue
          top_row = whites(len)
          for (top = y - 8; top >= 0 && top > y - 60; top--) {
            if (substr(rows[top], x, len) != top_row) continue
            h = y - top + 1; side = h - 4; gx = x - 1 + len + 1 - 3 - side
            if (substr(rows[top + 2 + int(side / 2)], gx + int(side / 2) + 1, 1) == "K")
              print x - 1, top, len + 1, h
            break
          }
        }
      }
    }'
}

# How far the window's grey runs from a point, rightwards ("x") or downwards ("y").
grey_run() {
  local crop
  [ "$1" = x ] && crop="$((out_w - $2))x1+$2+$3" || crop="1x$((out_h - $3))+$2+$3"
  convert "$work/screen.png" -crop "$crop" +repage -depth 8 txt:- |
    awk 'NR > 1 && !index($0, "#AAAAAA") { exit } NR > 1 { n++ } END { print n + 0 }'
}

# Sets main_bar to the one bar on the screen, and from it the main window's place and size: ox,
# oy (the content's top-left corner on the output), width, height, bar_h and side_x.
main_window_found() {
  kill -0 "$game_pid" 2>/dev/null || return 1
  screen
  local bars
  bars=$(our_bars)
  [ "$(echo "$bars" | grep -c .)" -eq 1 ] || return 1
  main_bar=$bars
  local x y w h bottom
  read -r x y w h <<<"$bars"
  ox=$x oy=$((y + h)) width=$w bar_h=$h
  bottom=$(convert "$work/screen.png" -crop "1x$((out_h - oy))+$((ox + 1))+$oy" +repage -depth 8 txt:- |
             awk -v bg="$background" 'index($0, bg) { split($1, p, /[,:]/); print p[2]; exit }')
  height=${bottom:-$((out_h - oy))}
  side_x=$(side_column_x "$width")
}

# The main window keeps its top-left corner when its width follows a longer button text.
main_place() { echo "$ox $((oy - bar_h)) "; }
refresh_main() {
  screen
  local bar
  bar=$(our_bars | grep "^$(main_place)") || return 0
  main_bar=$bar
  read -r _ _ width _ <<<"$bar"
  side_x=$(side_column_x "$width")
}
# A bar on the screen other than the main window's: sets dialog_bar.
dialog_found() {
  screen
  dialog_bar=$(our_bars | grep -v "^$(main_place)" | head -n1)
  [ -n "$dialog_bar" ]
}
bar_gone() { screen; ! our_bars | grep -qx "$1"; }

# Presses and releases the close gadget of the bar "x y width height".
click_gadget() {
  local x y w h side
  read -r x y w h <<<"$1"
  side=$((h - 4))
  xdotool mousemove --window "$output" $((x + w - 3 - side + side / 2)) $((y + 2 + side / 2)) click 1
}

# lib.sh's clicks and screenshots, on the main window's content inside the compositor's output.
click() { xdotool mousemove --window "$output" $((ox + $1)) $((oy + $2)) click 1; }
shot() { screen && convert "$work/screen.png" -crop "${width}x${height}+${ox}+${oy}" +repage "$work/shot.png"; }

# --- weston ----------------------------------------------------------------------------------

# The game on the compositor alone: no X display in its environment.
start_wayland_game() {
  env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" "$@" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  wait_until 10 main_window_found || fail "the main window did not appear on weston: $*"
}

say "weston: the main window with our title bar"
start_weston
# Its requests are traced: every window's size limits are read on the wire below.
start_wayland_game env PELLMARK_DEBUG_DECORATION=1 WAYLAND_DEBUG=client "$game"
grep -qx 'decorations: ours' "$work/err" || fail "weston offers no frame, yet: $(cat "$work/err")"
shot
cell_shows 0 1 0 || fail "the board does not show the empty cell picture"
[ "$(pixel_at $((ox + 2)) $((oy - bar_h)))" = "#FFFFFF" ] || fail "the title bar has no light top edge"
[ "$(pixel_at $((ox + width / 2)) $((oy - 1)))" = "#555555" ] || fail "the title bar has no dark bottom edge"

say "weston: About opens, and our close gadget closes it"
refresh_main
click_about
wait_until 10 dialog_found || fail "About did not open"
about_bar=$dialog_bar
click_gadget "$about_bar"
wait_until 5 bar_gone "$about_bar" || fail "the close gadget did not close About"
kill -0 "$game_pid" || fail "closing About ended the game"

say "weston: a drag on our title bar moves the window"
read -r bar_x bar_y _ _ <<<"$main_bar"
dx=$(( bar_x > (out_w - width) / 2 ? -30 : 30 )) dy=$(( bar_y > (out_h - height) / 2 ? -20 : 20 ))
from_x=$((bar_x + 40)) from_y=$((bar_y + bar_h / 2))
xdotool mousemove --window "$output" "$from_x" "$from_y" mousedown 1 sleep 0.1 \
  mousemove --window "$output" $((from_x + dx / 2)) $((from_y + dy / 2)) sleep 0.1 \
  mousemove --window "$output" $((from_x + dx)) $((from_y + dy)) sleep 0.1 mouseup 1
moved() { main_window_found && [ "$main_bar" != "$bar_x $bar_y $width $bar_h" ]; }
wait_until 5 moved || fail "the drag did not move the window"
[ "$ox $((oy - bar_h))" = "$((bar_x + dx)) $((bar_y + dy))" ] \
  || fail "the window moved to $ox,$((oy - bar_h)) instead of $((bar_x + dx)),$((bar_y + dy))"
shot
cell_shows 2 2 0 || fail "the drag reached the board"

say "weston: clicks place marks; five in a row opens the result window"
play 2 2 2
play 3 3 1
refresh_main
click_new_game
wait_until 10 eval 'shot && cell_shows 2 2 0' || fail "New Game did not clear the board"
for c in 1 2 3 4; do play 0 "$c" 2; play 1 "$c" 1; done
! dialog_found || fail "four in a row already opened a window"
# Every mark is still there: each of the two buffers got what was drawn while the other showed.
shot
for c in 1 2 3 4; do
  cell_shows 0 "$c" 2 && cell_shows 1 "$c" 1 || fail "a mark in column $c went missing"
done
click "$(cell_x 5)" "$(cell_y 0)"
wait_until 10 dialog_found || fail "five in a row did not open the result window"
click_gadget "$dialog_bar"
wait_until 5 bar_gone "$dialog_bar" || fail "the close gadget did not close the result window"
kill -0 "$game_pid" || fail "closing the result window ended the game"

say "weston: all three windows sent min = max size, our bar included"
expect_fixed_sizes "$work/err" 3 "weston"
while read -r minw minh _ _ bufw bufh _; do
  [ "$bufw $bufh" = "$minw $minh" ] || fail "weston: a window of $minw×$minh has a buffer of $bufw×$bufh"
done < <(toplevels_on_wire "$work/err")

say "weston: the main window's close gadget ends the game"
refresh_main
click_gadget "$main_bar"
wait_game_end 5
[ "$status" -eq 0 ] || fail "the close gadget ended the game with status $status"
[ ! -s "$work/out" ] || fail "the game printed on standard output: $(head -c 200 "$work/out")"

say "weston: idle"
start_wayland_game "$game"
play 4 4 2
park
sleep 1
before=$(cpu_ticks "$game_pid")
sleep 10
idle=$(( $(cpu_ticks "$game_pid") - before ))
[ "$idle" -eq 0 ] || fail "the idle game used $idle CPU ticks in 10 s"

say "weston: the compositor goes away"
expect_end_when_killed "$weston_pid" compositor \
  "lost the connection to the Wayland display $socket: the compositor closed the connection"

weston_height=$height

say "weston at scale 2: the game draws at the buffer scale 2, sharp, and clicks land"
# The output's X window has twice the pixels each way; the game's window is found by its board.
socket=pellmark-e2e-scaled
output_scale=2
start_weston --scale=2
scale=2 screen_w=$((2 * out_w))
env -u DISPLAY WAYLAND_DEBUG=client WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" "$game" \
  >"$work/out" 2>"$work/err" </dev/null &
game_pid=$!
wait_until 10 game_on_screen || fail "the main window did not appear on weston at scale 2"
grep -q 'wl_surface@[0-9]*\.set_buffer_scale(2)' "$work/err" || fail "the game set no buffer scale of 2"
width=$(pt 624) height=$(pt 456)
side_x=$(side_column_x "$width")
shot
cell_shows 0 1 0 || fail "at scale 2 the empty cell is not its picture in blocks of 2 × 2"
play 2 2 2
play 3 3 1
click_new_game
wait_until 10 eval 'shot && cell_shows 2 2 0' || fail "New Game at scale 2 did not clear the board"
kill "$game_pid"; wait "$game_pid" 2>/dev/null || true
game_pid=
unset scale screen_w output_scale

# --- sway --------------------------------------------------------------------------------------
# sway frames windows itself: the game asks for that frame and draws no bar of its own. sway will
# not run as root; then it runs as a user made for the test, in a runtime folder that user owns,
# and the game reaches its socket by path.

start_sway() {
  local user=pellmark-e2e
  sway_runtime=$work/sway-runtime
  chmod 711 "$work"
  mkdir -m 0700 "$sway_runtime"
  printf 'output * resolution %sx%s bg %s solid_color\n' "$out_w" "$out_h" "$background" >"$work/sway.conf"
  chmod 644 "$work/sway.conf"
  local as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" \
      || fail "cannot make the user $user for sway"
    chown "$user" "$sway_runtime"
    as_user=(runuser -u "$user" --)
  fi
  "${as_user[@]}" env XDG_RUNTIME_DIR="$sway_runtime" WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
    DISPLAY="$DISPLAY" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  e2e_pids+=("$!")
  sway_socket() { sway_socket=$(find "$sway_runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n1); [ -n "$sway_socket" ]; }
  wait_until 10 sway_socket || fail "sway did not start: $(tail -n 20 "$work/sway.log")"
  sway_output() { output=$(xwininfo -root -children | awk -v size="${out_w}x${out_h}+" 'index($0, size) { print $1; exit }'); [ -n "$output" ]; }
  wait_until 10 sway_output || fail "sway shows no X window"
}

# The main window on sway: its content found by the board's first cell, its size by its grey.
sway_window_found() {
  kill -0 "$game_pid" 2>/dev/null && grep -q 'decorations:' "$work/err" || return 1
  screen
  local corner
  corner=$(board_corner)
  [ -n "$corner" ] || return 1
  read -r ox oy <<<"$corner"
  ox=$((ox - 8)) oy=$((oy - 8))
  width=$(grey_run x "$ox" $((oy + 1)))
  height=$(grey_run y $((ox + 1)) "$oy")
  side_x=$(side_column_x "$width")
}

if ! command -v sway >/dev/null; then
  say "sway: not installed, skipped"
else
  say "sway: the compositor's frame, no bar of ours; the game plays and quits"
  start_sway
  env -u DISPLAY WAYLAND_DISPLAY="$sway_socket" XDG_RUNTIME_DIR="$runtime" PELLMARK_DEBUG_DECORATION=1 \
    WAYLAND_DEBUG=client "$game" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  wait_until 10 sway_window_found || fail "the main window did not appear on sway"
  [ "$(grep -v '^\[' "$work/err")" = "decorations: server" ] || fail "sway offers a frame, yet: $(grep -v '^\[' "$work/err")"
  [ -z "$(our_bars)" ] || fail "our title bar was drawn inside sway's frame"
  [ "$height" -eq "$weston_height" ] || fail "on sway the window is $height high, on weston its content was $weston_height"
  play 2 2 2
  play 3 3 1
  for c in 1 2 3 4; do play 0 "$c" 2; play 1 "$c" 1; done
  click "$(cell_x 5)" "$(cell_y 0)"
  second_window() { [ "$(grep -c 'decorations: server' "$work/err")" -eq 2 ]; }
  wait_until 10 second_window || fail "five in a row did not open the result window on sway"
  say "sway: About opens; all three windows sent min = max size"
  click_about
  third_window() { [ "$(grep -c 'decorations: server' "$work/err")" -eq 3 ]; }
  wait_until 10 third_window || fail "About did not open on sway"
  expect_fixed_sizes "$work/err" 3 "sway"
  quit_game 5
fi

echo "wayland e2e: passed"
