#!/usr/bin/env bash
# End to end on KWin at scale 1.5, which offers wp_fractional_scale_v1 and wp_viewporter: the
# installed game's requests read on the wire (WAYLAND_DEBUG=client), its fonts pinned to DejaVu
# so that the main window is 624 × 456 points. First on KWin's virtual output: both protocols
# bound, preferred scale 180, buffers of 936 × 684 pixels shown at 624 × 456 through the
# viewport, min = max size. Then on KWin nested in a private Xvfb, whose X window takes xdotool's pointer:
# a click places a mark, the cursor is drawn at 1.5, and all three windows keep min = max and
# buffers at 1.5. Skipped (77) where kwin_wayland is missing or cannot start here.
# Usage: wayland_kwin_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v kwin_wayland >/dev/null || skip "kwin_wayland is not installed (Debian: kwin-wayland)"
install_game "$(cd "$1" && pwd)"
need_tools dbus-daemon xdotool xwininfo import convert od awk
[ -d /usr/share/fonts/truetype/dejavu ] || fail "the DejaVu fonts are not installed (fonts-dejavu-core)"

# Sizes and the layout at 1.5 pixels per point: each point edge at the nearest pixel, halves up,
# as the game draws them.
units=180
# The cell's box in pixels at 1.5: "x y width height".
cell_box() {
  local x y
  x=$(cell_left "$2") y=$(cell_top "$1")
  echo "$x $y $(($(cell_right "$2") - x)) $(($(cell_bottom "$1") - y))"
}

# kwin_wayland carries a file capability (CAP_SYS_NICE), and a container that may not grant it
# refuses to run the file at all; a copy without the capability runs.
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
"$work/kwin_wayland" --version >"$work/kwin-version" 2>&1 || skip "kwin_wayland does not run here: $(head -n1 "$work/kwin-version")"

# A private session bus, home and runtime folder for KWin and the game; fonts pinned to DejaVu,
# with the system's rules for them (hinting decides the texts' widths).
runtime=$work/runtime
mkdir -p -m 0700 "$runtime" "$work/home" "$work/config" "$work/fc-cache"
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fc-cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
dbus-daemon --session --nofork --address="unix:path=$work/bus" >"$work/bus.log" 2>&1 &
e2e_pids+=("$!")
wait_until 10 test -S "$work/bus" || fail "the session bus did not start: $(cat "$work/bus.log")"

# KWin at scale 1.5 on a socket of its own: sets kwin_pid. Its arguments say where it draws.
start_kwin() {
  socket=$1
  shift
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" KWIN_COMPOSE=Q \
    "$work/kwin_wayland" --socket "$socket" --scale 1.5 --no-lockscreen --no-global-shortcuts --no-kactivities \
    "$@" >"$work/kwin.log" 2>&1 &
  kwin_pid=$!
  e2e_pids+=("$kwin_pid")
  wait_until 15 test -S "$runtime/$socket" || skip "KWin does not start here: $(tail -n 5 "$work/kwin.log" | tr '\n' ' ')"
}
stop_kwin() {
  kill "$kwin_pid" 2>/dev/null
  wait "$kwin_pid" 2>/dev/null || true
}

start_traced_game() {
  env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" FONTCONFIG_FILE="$work/fonts.conf" \
    WAYLAND_DEBUG=client PELLMARK_DEBUG_DECORATION=1 XCURSOR_THEME=Adwaita XCURSOR_SIZE=24 "$game" \
    >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
}
stop_game() {
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# The main window (the first toplevel) as on the wire: limits, buffer and destination.
main_on_wire() { toplevels_on_wire "$work/err" | head -n1; }
main_buffer_is() { [ "$(main_on_wire | cut -d' ' -f5-6)" = "$1" ]; }
main_surface() { grep -o 'get_xdg_surface(new id xdg_surface@[0-9]*, wl_surface@[0-9]*' "$work/err" | head -n1 | sed 's/.*wl_surface@//'; }
# Each toplevel drawn at 1.5: its buffer the pixels of its size in points (min = max), halves
# up, and its viewport's destination that size.
expect_at_one_and_a_half() {
  local minw minh maxw maxh bufw bufh destw desth
  while read -r minw minh maxw maxh bufw bufh destw desth; do
    [ "$bufw $bufh" = "$(pt "$minw") $(pt "$minh")" ] \
      || fail "$1: a window of $minw×$minh points has a buffer of $bufw×$bufh pixels, not $(pt "$minw")×$(pt "$minh")"
    [ "$destw $desth" = "$minw $minh" ] || fail "$1: a window of $minw×$minh points is shown at $destw×$desth"
  done < <(toplevels_on_wire "$work/err")
}

# --- The virtual output ---------------------------------------------------------------------

say "KWin's virtual output at 1.5: both protocols bound, buffers of 936×684 at the preferred scale 180"
start_kwin pellmark-kwin-virtual --virtual --width 1400 --height 1000
start_traced_game
wait_until 15 main_buffer_is "936 684" || fail "the main window's buffer is not 936×684: $(main_on_wire)"
main_w=624
for global in wp_fractional_scale_manager_v1 wp_viewporter; do
  grep -q "bind([0-9]*, \"$global\"" "$work/err" || fail "the game did not bind $global"
done
surface=$(main_surface)
grep -q "get_fractional_scale(new id wp_fractional_scale_v1@[0-9]*, wl_surface@$surface)" "$work/err" \
  || fail "the main window's surface has no fractional scale"
grep -q 'wp_fractional_scale_v1@[0-9]*\.preferred_scale(180)' "$work/err" || fail "KWin did not prefer the scale 180"
grep -qx 'decorations: server' <(grep -v '^\[' "$work/err" | head -n1) || fail "KWin frames no window: $(grep -v '^\[' "$work/err")"
[ "$(main_on_wire)" = "$main_w 456 $main_w 456 $(pt "$main_w") 684 $main_w 456" ] \
  || fail "the main window on the wire: $(main_on_wire)"
scales=$(grep -o "wl_surface@$surface\\.set_buffer_scale([0-9]*)" "$work/err" | sort -u)
[ "$scales" = "wl_surface@$surface.set_buffer_scale(1)" ] || fail "the main window's buffer scales: $scales"
stop_game
stop_kwin

# --- Nested in Xvfb, with a pointer ----------------------------------------------------------

say "KWin nested in Xvfb at 1.5: a click places a mark"
xvfb_screen=1600x1300x24 start_xvfb
start_kwin pellmark-kwin-nested --x11-display "$DISPLAY" --width 1000 --height 800
kwin_window() { output=$(xwininfo -root -children | awk '/KDE Wayland Compositor/ { print $1; exit }'); [ -n "$output" ]; }
wait_until 10 kwin_window || fail "KWin shows no X window"
out_w=1500 out_h=1200 screen_w=1500
start_traced_game
wait_until 15 game_on_screen || fail "the main window did not appear on KWin"
wait_until 5 main_buffer_is "$(pt "$main_w") 684" || fail "nested, the main window on the wire: $(main_on_wire)"
width=$(pt "$main_w") height=684 side_x=$(side_column_x "$(pt "$main_w")")
click() { xdotool mousemove --window "$output" $((ox + $1)) $((oy + $2)) click 1; }
# The picture's middle pixel (16, 16) as the screen shows it in the middle of the cell.
middle() { convert "$work/gfx.good/$1.gif" -crop 1x1+16+16 +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }
cell_middle() { screen && pixel_at $((ox + $(cell_x "$2"))) $((oy + $(cell_y "$1"))); }
[ "$(cell_middle 0 1)" = "$(middle 0)" ] || fail "the first cell's middle is $(cell_middle 0 1), not the empty picture's $(middle 0)"
# A click is handled when the cell's box is drawn again: its damage on the wire, in pixels at 1.5.
drawn() { grep -c "wl_surface@$(main_surface)\\.damage_buffer($(cell_box "$1" "$2" | sed 's/ /, /g'))" "$work/err" || true; }
play_at() {
  local before
  before=$(drawn "$1" "$2")
  click "$(cell_x "$2")" "$(cell_y "$1")"
  wait_until 5 eval '[ "$(drawn '"$1"' '"$2"')" -gt '"$before"' ]' || fail "the click on cell $1,$2 drew nothing there"
}
play_at 0 1
wait_until 5 eval '[ "$(cell_middle 0 1)" = "$(middle 2)" ]' || fail "the click did not show X: $(cell_middle 0 1)"

say "nested: the cursor is the theme's at 1.5, shown one to one"
# 24 points at 1.5 ask for 36 pixels; Adwaita's nearest image is 32 × 32, shown at 21 × 21 units.
cursor_surface=$(grep -o 'set_cursor([0-9]*, wl_surface@[0-9]*' "$work/err" | tail -n1 | sed 's/.*@//')
[ -n "$cursor_surface" ] || fail "no cursor was set"
grep -q "get_viewport(new id wp_viewport@[0-9]*, wl_surface@$cursor_surface)" "$work/err" \
  || fail "the cursor's surface has no viewport"
grep -q 'wp_viewport@[0-9]*\.set_destination(21, 21)' "$work/err" \
  || fail "the cursor is not shown at 21×21: $(grep -o 'set_destination([^)]*)' "$work/err" | sort -u | tr '\n' ' ')"

say "nested: five in a row opens Game Completed, About opens; every window min = max, drawn at 1.5"
for c in 1 2 3 4; do
  play_at 1 "$c"
  [ "$c" -lt 4 ] || break
  play_at 0 $((c + 1))
done
second() { [ "$(toplevels_on_wire "$work/err" | grep -c .)" -ge 2 ]; }
! second || fail "four in a row already opened a window"
play_at 0 5
wait_until 10 second || fail "five in a row did not open Game Completed"
click_about
third() { [ "$(toplevels_on_wire "$work/err" | grep -c .)" -ge 3 ]; }
wait_until 10 third || fail "About did not open"
dialogs_drawn() { ! toplevels_on_wire "$work/err" | grep -q ' 0 0 0 0$'; }
wait_until 5 dialogs_drawn || fail "a dialog was never drawn: $(toplevels_on_wire "$work/err" | tr '\n' ';')"
expect_fixed_sizes "$work/err" 3 "KWin at 1.5"
expect_at_one_and_a_half "KWin at 1.5"
kill -0 "$game_pid" || fail "the game ended"
stop_game

echo "wayland kwin e2e: passed"
