#!/usr/bin/env bash
# End to end under i3 on a private Xvfb: a tiling window manager, which floats the windows that
# cannot be resized and tiles others over the whole screen. The main window is mapped at its
# layout's size when floated; tiled larger, it shows its layout centred and clicks still play;
# the result dialog opens above it even where i3 makes it taller than its layout.
# Usage: i3_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
need_tools i3 i3-msg xprop xdotool xwininfo import convert compare
install_game "$(cd "$1" && pwd)"
start_xvfb

# A configuration of its own: no bar, no wizard, no focus following the pointer (xdotool moves
# it), and no border or title on floating windows, so that a client's size is what i3 gave it.
cat >"$work/i3.conf" <<'EOF'
font pango:DejaVu Sans 8
focus_follows_mouse no
default_floating_border none
default_border normal 1
EOF
HOME=$work i3 -c "$work/i3.conf" >"$work/i3.log" 2>&1 &
e2e_pids+=("$!")
i3_ready() { i3-msg -t get_version >/dev/null 2>&1; }
wait_until 10 i3_ready || fail "i3 did not start: $(cat "$work/i3.log")"

# The client window's size as i3 left it, "width height".
client_size() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}
# The layout's own size, from the hints that hold the window at it.
layout_size() {
  xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}
# Sets origin_x and origin_y for a window made larger than its layout: the layout is centred.
centre_origin() {
  local w h
  read -r w h < <(client_size "$win")
  origin_x=$(( w > width ? (w - width) / 2 : 0 ))
  origin_y=$(( h > height ? (h - height) / 2 : 0 ))
  client_w=$w client_h=$h
}

say "floated at its layout's size"
start_game "$game"
read -r width height < <(layout_size "$win")
[ -n "$width" ] || fail "the main window has no minimum size: $(xprop -id "$win" WM_NORMAL_HINTS)"
wait_until 5 eval '[ "$(client_size "$win")" = "$width $height" ]' \
  || fail "i3 did not keep the main window at $width x $height: $(client_size "$win")"
side_x=$(side_column_x "$width")
centre_origin
play 0 1 2
play 1 1 1

say "tiled over the screen, the layout centred"
i3-msg "[id=$((win))] floating disable" >/dev/null || fail "i3 would not tile the main window"
wait_until 5 eval 'centre_origin; [ "$client_w" -gt "$width" ] && [ "$client_h" -gt "$height" ]' \
  || fail "tiled, the main window is not larger than its layout: $(client_size "$win")"
# Outside the layout the window shows its background; the marks are where the centred cells are.
shot
[ "$(pixel 0 0)" = "#AAAAAA" ] || fail "tiled, the window's corner is not background: $(pixel 0 0)"
cell_shows 0 1 2 && cell_shows 1 1 1 || fail "tiled, the marks are not drawn centred at $origin_x,$origin_y"
echo "tiled: $client_w x $client_h, layout $width x $height centred at $origin_x,$origin_y"
play 0 2 2
play 1 2 1
side_x=$(( origin_x + $(side_column_x "$width") ))

say "the result dialog, floated above the board"
for c in 3 4; do play 0 "$c" 2; play 1 "$c" 1; done
click "$(cell_x 5)" "$(cell_y 0)"
result=$(game_window 'Game Completed') || fail "five in a row did not open the result window under i3"
xprop -id "$result" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' $((win)))" \
  || fail "the result window is not transient for the main window"
read -r rw rh < <(layout_size "$result")
read -r cw ch < <(client_size "$result")
[ "$cw" -ge "$rw" ] && [ "$ch" -ge "$rh" ] || fail "the result window is smaller than its layout: $cw x $ch"
echo "result: $cw x $ch, layout $rw x $rh"
# Made taller than its layout, it draws the layout centred: the top row is plain background and
# the middle row holds the text's ink.
if [ "$ch" -gt $((rh + 1)) ]; then
  import -window "$result" "$work/result.png" 2>/dev/null
  row_colours() { convert "$work/result.png" -crop "${cw}x1+0+$1" +repage -unique-colors -depth 8 txt:- | grep -c '#[0-9A-F]'; }
  [ "$(row_colours 0)" -eq 1 ] && [ "$(row_colours $((ch / 2)))" -gt 1 ] \
    || fail "the result window's layout is not centred in its $cw x $ch"
fi
kill -0 "$game_pid" || fail "the game ended under i3"
kill "$game_pid"
wait_game_end 5

echo "i3 e2e: passed"
