#!/usr/bin/env bash
# End to end: the installed game under Xvfb, played with real clicks through xdotool.
# Usage: game_e2e.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
game=$prefix/bin/pellmark
[ -L "$game" ] || fail "bin/pellmark is not a link"
for f in lib/pellmark/pellmark lib/pellmark/pellmark.info lib/pellmark/gfx/0.gif lib/pellmark/gfx/1.gif \
         lib/pellmark/gfx/2.gif share/applications/pellmark.desktop share/icons/hicolor/scalable/apps/pellmark.svg; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
desktop-file-validate "$prefix/share/applications/pellmark.desktop" || fail "desktop entry is not valid"
grep -q "^Exec=env PELLMARK_WORKBENCH=1 $prefix/bin/pellmark %F$" "$prefix/share/applications/pellmark.desktop" \
  || fail "desktop entry does not start a desktop start of the installed program"

# The version string survives stripping.
cp "$prefix/lib/pellmark/pellmark" "$work/stripped"
strip "$work/stripped"
strings "$work/stripped" >"$work/strings"
grep -qxF '$VER: pellmark 1.1 [OS4/PPC]' "$work/strings" || fail "version string missing"

# Without any display: the message on standard output and status 20.
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" </dev/null 2>"$work/err") || status=$?
[ "$status" -eq 20 ] || fail "no display: status $status, expected 20"
[ "$out" = "couldnt open window!" ] || fail "no display: printed '$out'"

# No usable font: one line naming it on standard error, status 20, and the game never starts.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/fonts.conf"
status=0
out=$(FONTCONFIG_FILE="$work/fonts.conf" "$game" 2>"$work/err" </dev/null) || status=$?
[ "$status" -eq 20 ] || fail "no font: status $status, expected 20"
[ -z "$out" ] || fail "no font: the game printed '$out'"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q font "$work/err" || fail "no font: stderr was '$(cat "$work/err")'"

# A private X server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$work/displayfd" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/displayfd")"

"$game" >"$work/out" 2>&1 &
game_pid=$!
win=$(timeout 10 xdotool search --sync --name '^"Pellmark" v1\.1$' | head -n1) || fail "main window did not appear"

# Layout: 4 pixels around the root and the board column each, cells of 32 with 2 between.
cell_x() { echo $((8 + ($1 - 1) * 34 + 16)); }
cell_y() { echo $((8 + $1 * 34 + 16)); }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.05; }
click_cell() { click "$(cell_x "$2")" "$(cell_y "$1")"; }
shot() { import -window "$win" "$work/shot.png"; }
# Compares the cell at row, column with a picture; 0 differing pixels means it shows it.
cell_shows() {
  convert "$work/shot.png" -crop "32x32+$((8 + ($2 - 1) * 34))+$((8 + $1 * 34))" +repage "$work/cell.png"
  [ "$(compare -metric AE "$work/cell.png" "$prefix/lib/pellmark/gfx/$3.gif" null: 2>&1)" = "0" ]
}

# X takes row 0, O answers in row 1; X's fifth mark wins.
for c in 1 2 3 4 5; do
  click_cell 0 "$c"
  [ "$c" -lt 5 ] && click_cell 1 "$c"
done
timeout 10 xdotool search --sync --name '^Game Completed$' >/dev/null || fail "no result window after five in a row"
shot
cell_shows 0 1 2 || fail "cell 0,1 does not show X"
cell_shows 1 1 1 || fail "cell 1,1 does not show O"
cell_shows 0 6 0 || fail "cell 0,6 is not empty"

# New Game: the top button of the side column, right of the board.
geometry=$(xdotool getwindowgeometry "$win")
width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p')
height=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p')
side_x=$(( (8 + 15 * 34 - 2 + 4 + 2 + width) / 2 ))
click "$side_x" 15
for _ in $(seq 50); do xdotool search --name '^Game Completed$' >/dev/null || break; sleep 0.1; done
xdotool search --name '^Game Completed$' >/dev/null && fail "New Game left the result window open"
shot
cell_shows 0 1 0 || fail "New Game did not clear the board"

# Quit Program: the bottom button of the side column.
click "$side_x" $((height - 4 - 11))
status=0
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
wait "$game_pid" || status=$?
game_pid=
[ "$status" -eq 0 ] || fail "Quit ended the game with status $status"
# Starts the game, plays X along row 0 (O answering in row 1) for the given number of marks,
# and tells whether the result window opened; then quits.
play_line() {
  local marks=$1; shift
  "$@" >"$work/out" 2>&1 &
  game_pid=$!
  win=$(timeout 10 xdotool search --all --sync --pid "$game_pid" --name '^"Pellmark" v1\.1$' | head -n1) \
    || fail "main window did not appear"
  for c in $(seq "$marks"); do
    click_cell 0 "$c"
    [ "$c" -lt "$marks" ] && click_cell 1 "$c"
  done
  local won=no
  for _ in $(seq 10); do
    xdotool search --all --pid "$game_pid" --name '^Game Completed$' >/dev/null && { won=yes; break; }
    sleep 0.1
  done
  click "$side_x" $((height - 4 - 11))
  wait "$game_pid" || { cat "$work/out" >&2; fail "the game ended with a failure"; }
  game_pid=
  echo "$won"
}

# A desktop start reads the program's icon, then the icons handed to it, looked up by name in
# the program's folder; a shell start reads none.
app=$prefix/lib/pellmark
printf 'GRAPHICSDIR=gfx\nHOWMANYTOWIN=3\n' >"$app/pellmark.info"
[ "$(cd / && play_line 3 env PELLMARK_WORKBENCH=1 "$game")" = yes ] || fail "desktop start ignored HOWMANYTOWIN=3"
[ "$(play_line 3 "$game" arguments are ignored)" = no ] || fail "shell start read the icon"
printf 'HOWMANYTOWIN=4\n' >"$app/big.info"
mkdir -p "$work/elsewhere"
[ "$(play_line 3 env PELLMARK_WORKBENCH=1 "$game" "$work/elsewhere/big.info")" = no ] \
  || fail "the project icon did not override the program's icon"
[ "$(play_line 4 env PELLMARK_WORKBENCH=1 "$game" "$work/elsewhere/big.info")" = yes ] \
  || fail "HOWMANYTOWIN=4 from the project icon did not apply"

echo "game e2e: passed"
