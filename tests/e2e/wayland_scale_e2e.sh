#!/usr/bin/env bash
# End to end on Wayland at more than one scale: the installed game in weston nested in a private
# Xvfb, its requests read on the wire (WAYLAND_DEBUG=client). PELLMARK_SCALE on a scale-1 output;
# the cursor from XCURSOR_THEME and XCURSOR_SIZE at the output's scale; then one weston with two
# outputs of scales 1 and 2, a window opened on each and one dragged from the first to the second,
# the buffer scale following the output.
# Usage: wayland_scale_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools weston xdotool import convert od awk
[ -f /usr/share/icons/Adwaita/cursors/left_ptr ] || fail "the Adwaita cursors are not installed"
xvfb_screen=2200x1300x24 start_xvfb
out_w=700 out_h=600
weston_init

# --- The wire ----------------------------------------------------------------------------------

# The main window's wl_surface: the first one given an xdg_surface.
main_surface() { grep -o 'get_xdg_surface(new id xdg_surface@[0-9]*, wl_surface@[0-9]*' "$work/err" | head -n1 | sed 's/.*wl_surface@//'; }
# The buffer scales set on a surface, in order, one a line.
buffer_scales() { grep -o "wl_surface@$1\\.set_buffer_scale([0-9]*)" "$work/err" | sed 's/.*(\([0-9]*\))/\1/'; }
last_buffer_scale() { buffer_scales "$1" | tail -n1; }
# The cursor as last set: "scale widthxheight", the buffer scale of the cursor's surface and the
# size of the buffer last attached to it.
cursor_shown() {
  awk '
    match($0, /create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, [0-9]+, [0-9]+/) {
      split(substr($0, RSTART, RLENGTH), f, /[@, ]+/); size[f[4]] = f[6] "x" f[7] }
    match($0, /wl_surface@[0-9]+\.attach\(wl_buffer@[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.(]+/); attached[f[2]] = size[f[5]] }
    match($0, /wl_surface@[0-9]+\.set_buffer_scale\([0-9]+/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.(]+/); scale[f[2]] = f[4] }
    match($0, /set_cursor\([0-9]+, wl_surface@[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), f, /@/); cursor = f[2] }
    END { if (cursor != "") print scale[cursor], attached[cursor] }' "$work/err"
}

# The game on the compositor with the protocol traced; the arguments are env settings, over an
# environment with no cursor settings.
start_traced_game() {
  env -u DISPLAY -u XCURSOR_THEME -u XCURSOR_SIZE WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" \
    WAYLAND_DEBUG=client "$@" "$game" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
}
stop_game() {
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}
# Points the Wayland pointer at the middle of the board of the window found last.
point_at_board() { xdotool mousemove --window "$output" $((ox + $(pt 200))) $((oy + $(pt 200))); }

# --- One output of scale 1 -------------------------------------------------------------------

socket=pellmark-scale-1
start_weston

say "PELLMARK_SCALE=2 on a scale-1 output: buffers of scale 2, the window as large in points"
start_traced_game PELLMARK_SCALE=2
wait_until 10 grep -q -- '-> wl_surface@[0-9]*\.attach(wl_buffer' "$work/err" || fail "no window was shown"
surface=$(main_surface)
[ "$(buffer_scales "$surface" | sort -u)" = 2 ] || fail "the buffer scales were $(buffer_scales "$surface" | tr '\n' ' ')"
# The size the compositor is told is in points, the buffer has twice as many pixels each way.
read -r points_w points_h < <(grep -o 'set_min_size([0-9]*, [0-9]*)' "$work/err" | tail -n1 | tr -c '0-9\n' ' ')
[ "$points_w" -ge 600 ] && [ "$points_w" -le 700 ] || fail "the window is $points_w wide, not its size in points"
grep -q "create_buffer(new id wl_buffer@[0-9]*, 0, $((2 * points_w)), $((2 * points_h)), " "$work/err" \
  || fail "no buffer of ${points_w}x$points_h points at scale 2: $(grep -o 'create_buffer([^)]*)' "$work/err" | head -n2)"
stop_game

say "the cursor: XCURSOR_THEME and XCURSOR_SIZE, else the default theme at 24"
# Each row: settings, the cursor expected on the scale-1 output.
while IFS='|' read -r settings expected; do
  # shellcheck disable=SC2086  # the settings are words on purpose
  start_traced_game $settings
  wait_until 10 game_on_screen || fail "$settings: the window did not appear"
  point_at_board
  wait_until 5 eval '[ -n "$(cursor_shown)" ]' || fail "$settings: no cursor was set"
  [ "$(cursor_shown)" = "$expected" ] || fail "$settings: the cursor is '$(cursor_shown)', not '$expected'"
  stop_game
done <<EOF
XCURSOR_THEME=Adwaita XCURSOR_SIZE=48|1 48x48
XCURSOR_SIZE=32|1 32x32
XCURSOR_THEME=Adwaita XCURSOR_SIZE=huge|1 24x24
XCURSOR_THEME=no-such-theme XCURSOR_SIZE=32|1 32x32
|1 24x24
EOF
kill "$weston_pid"; wait "$weston_pid" 2>/dev/null || true

# --- Two outputs, of scales 1 and 2 -----------------------------------------------------------

say "two outputs of scales 1 and 2"
socket=pellmark-scale-2
weston_ini_extra="[output]
name=screen0
scale=1
[output]
name=screen1
scale=2"
weston_outputs=2 start_weston --output-count=2
output0=${outputs[0]} output1=${outputs[1]}
xwininfo -id "$output1" | grep -q "Width: $((2 * out_w))" || fail "weston's second output is not the one at scale 2"
# Which output a new window opens on: the one weston's pointer is on.
pointer_on() { xdotool mousemove --window "$1" 50 50; sleep 0.2; }

say "a window opened on the scale-2 output draws at scale 2, its cursor too"
pointer_on "$output1"
start_traced_game XCURSOR_THEME=Adwaita XCURSOR_SIZE=24
output=$output1 output_scale=2 scale=2 screen_w=$((2 * out_w))
wait_until 10 game_on_screen || fail "the window did not appear on the scale-2 output"
surface=$(main_surface)
[ "$(last_buffer_scale "$surface")" = 2 ] || fail "on the scale-2 output the buffer scales were $(buffer_scales "$surface" | tr '\n' ' ')"
shot() { screen && convert "$work/screen.png" -crop "$(pt 624)x$(pt 456)+${ox}+${oy}" +repage "$work/shot.png"; }
shot
cell_shows 0 1 0 || fail "on the scale-2 output the empty cell is not its picture in blocks of 2 × 2"
point_at_board
wait_until 5 eval '[ "$(cursor_shown)" = "2 48x48" ]' || fail "the cursor on the scale-2 output is '$(cursor_shown)'"
stop_game

say "a window opened on the scale-1 output draws at scale 1, and at 2 once dragged onto the other"
output=$output0 output_scale=1 scale=1 screen_w=$out_w
pointer_on "$output0"
start_traced_game
wait_until 10 game_on_screen || fail "the window did not appear on the scale-1 output"
surface=$(main_surface)
on_scale() { [ "$(last_buffer_scale "$surface")" = "$1" ]; }
wait_until 5 on_scale 1 || fail "on the scale-1 output the buffer scales were $(buffer_scales "$surface" | tr '\n' ' ')"
shot
cell_shows 0 1 0 || fail "on the scale-1 output the board is not drawn at scale 1"
# Our title bar is above the content; the press there starts weston's move, and the pointer,
# held by the scale-1 output's X window, goes on into the second output.
from_x=$((ox + 40)) from_y=$((oy - 8))
xdotool mousemove --window "$output0" "$from_x" "$from_y" mousedown 1 sleep 0.2 \
  mousemove --window "$output0" $((from_x + 200)) "$from_y" sleep 0.2 \
  mousemove --window "$output0" $((out_w + 200)) $((from_y + 20)) sleep 0.2 mouseup 1
wait_until 5 on_scale 2 || fail "dragged onto the scale-2 output, the buffer scales were $(buffer_scales "$surface" | tr '\n' ' ')"
output=$output1 output_scale=2 scale=2 screen_w=$((2 * out_w))
wait_until 5 game_on_screen || fail "the dragged window is not drawn at scale 2 on the second output"
stop_game

echo "wayland scale e2e: passed"
