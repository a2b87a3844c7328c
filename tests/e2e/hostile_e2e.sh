#!/usr/bin/env bash
# Hostile conditions, end to end on the installed game under Xvfb: a flood of SIGINTs, no display,
# resizes from outside, clicks that activate the window, damaged pictures, damaged and oversized
# icons, an overlong GRAPHICSDIR, and memcheck runs.
# Usage: hostile_e2e.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in out err; do
    [ -s "$work/$f" ] && { echo "--- game's std$f:" >&2; tail -n 40 "$work/$f" >&2; }
  done
  exit 1
}
say() { echo "== $*"; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
app=$prefix/lib/pellmark
game=$prefix/bin/pellmark
cp -r "$app/gfx" "$work/gfx.good"
cp "$app/pellmark.info" "$work/info.good"

# Valgrind cannot run a program built with the sanitizers, which watch those builds instead.
sanitized=no
grep -q '^PELLMARK_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" && sanitized=yes
[ "$sanitized" = yes ] || command -v valgrind >/dev/null || fail "valgrind is not installed"
memcheck=(valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --log-file="$work/memcheck.log")
# No definitely lost block and no error: invalid reads and writes, uses of unset values, bad frees.
# The log holds a summary for every process, the game's and any child a library forks.
memcheck_clean() {
  local log=$work/memcheck.log
  grep -q 'ERROR SUMMARY: 0 errors' "$log" || { cat "$log" >&2; fail "$1: memcheck wrote no summary"; }
  if grep -Eq 'ERROR SUMMARY: [1-9]|definitely lost: [1-9]|Invalid (read|write|free)' "$log"; then
    cat "$log" >&2
    fail "$1: memcheck found a leak or an invalid access"
  fi
}

# --- No display at all -------------------------------------------------------------------------
say "no display"
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" </dev/null 2>"$work/err") || status=$?
[ "$status" -eq 20 ] || fail "no display: status $status, expected 20"
[ "$out" = "couldnt open window!" ] || fail "no display: printed '$out'"
if [ "$sanitized" = no ]; then
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "${memcheck[@]}" "$game" </dev/null 2>"$work/err") || status=$?
  [ "$status" -eq 20 ] || { cat "$work/memcheck.log" >&2; fail "no display under memcheck: status $status"; }
  [ "$out" = "couldnt open window!" ] || fail "no display under memcheck: printed '$out'"
  memcheck_clean "no display"
fi

# --- A private X server and the helpers that play on it ----------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$work/displayfd" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
[ -s "$work/displayfd" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/displayfd")"

# Layout: 4 pixels around the root and the board column each, cells of 32 with 2 between; a
# picture that cannot be loaded leaves a cell of the same size.
cell_x() { echo $((8 + ($1 - 1) * 34 + 16)); }
cell_y() { echo $((8 + $1 * 34 + 16)); }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep "${pause:-0.05}"; }
click_cell() { click "$(cell_x "$2")" "$(cell_y "$1")"; }

# Starts the command (the game, maybe through env or valgrind), waits for its main window and
# works out where the side column's buttons are.
start_game() {
  "$@" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  win=$(timeout "${start_wait:-10}" xdotool search --all --sync --pid "$game_pid" --name '^"Pellmark" v1\.1$' \
        | head -n1) || fail "main window did not appear: $*"
  [ -n "$win" ] || fail "main window did not appear: $*"
  # Clicks before the window is mapped would go to the root window.
  for _ in $(seq 600); do xwininfo -id "$win" 2>/dev/null | grep -q IsViewable && break; sleep 0.1; done
  local geometry
  geometry=$(xdotool getwindowgeometry "$win")
  width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p')
  height=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p')
  side_x=$(( (8 + 15 * 34 - 2 + 4 + 2 + width) / 2 ))
}
click_new_game() { click "$side_x" 15; }
# Quit Program, the bottom button; the game must end within the given seconds with status 0.
quit_game() {
  click "$side_x" $((height - 4 - 11))
  local tries=$(( ${1:-5} * 20 ))
  for _ in $(seq "$tries"); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$game_pid" 2>/dev/null && fail "Quit did not end the game"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" -eq 99 ] && cat "$work/memcheck.log" >&2
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  [ ! -s "$work/out" ] || fail "the game printed on standard output: $(head -c 200 "$work/out")"
}
result_window() { xdotool search --all --pid "$game_pid" --name '^Game Completed$' >/dev/null 2>&1; }
# X plays row 0, O answers in row 1; X's fifth mark must open the result window, not its fourth.
win_match() {
  local wait=${1:-10}
  for c in 1 2 3 4; do click_cell 0 "$c"; click_cell 1 "$c"; done
  sleep 0.3
  result_window && fail "four in a row already won"
  click_cell 0 5
  timeout "$wait" xdotool search --all --sync --pid "$game_pid" --name '^Game Completed$' >/dev/null \
    || fail "five in a row did not open the result window"
}
shot() { import -window "$win" "$work/shot.png"; }
pixel() { convert "$work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }
# A cell without its picture shows a grey outline around the window's background.
cell_outlined() {
  local x=$((8 + ($2 - 1) * 34)) y=$((8 + $1 * 34))
  [ "$(pixel "$x" "$y")" = "#666666" ] && [ "$(pixel $((x + 16)) $((y + 16)))" = "#AAAAAA" ]
}
cell_shows() {
  convert "$work/shot.png" -crop "32x32+$((8 + ($2 - 1) * 34))+$((8 + $1 * 34))" +repage "$work/cell.png"
  [ "$(compare -metric AE "$work/cell.png" "$work/gfx.good/$3.gif" null: 2>&1)" = "0" ]
}
cpu_ticks() {
  local stat fields
  stat=$(cat "/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  echo $(( fields[11] + fields[12] ))  # utime and stime, fields 14 and 15 of the line
}

# --- A flood of SIGINTs while the game waits ---------------------------------------------------
say "1,000 SIGINTs"
start_game "$game"
sleep 0.3
for _ in $(seq 1000); do kill -INT "$game_pid"; done
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "the game did not survive 1,000 SIGINTs"
before=$(cpu_ticks "$game_pid")
sleep 2
after=$(cpu_ticks "$game_pid")
[ "$after" -eq "$before" ] || fail "the game kept running after the SIGINTs: $before -> $after CPU ticks in 2 s"
click_cell 6 8
shot
cell_shows 6 8 2 || fail "after the SIGINTs a click did not place X"
quit_game

# --- The window resized from outside, as a window manager may do to any window ---------------
say "resized from outside"
start_game "$game"
for size in "300 120" "1000 700" "$width $height"; do
  xdotool windowsize "$win" $size
  sleep 0.3
  click_cell 0 1
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended when its window was resized to $size"
done
shot
cell_shows 0 1 2 || fail "after the resizes the cell does not show X"
quit_game

# --- A click that makes the window active acts as well --------------------------------------
say "clicks that activate the window"
start_game "$game"
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
for c in 1 2 3; do
  xdotool windowfocus "$root"
  sleep 0.1
  # Focus and click in one go: the click arrives while the focus change is being taken in.
  xdotool windowfocus "$win" mousemove --window "$win" "$(cell_x "$c")" "$(cell_y 6)" click 1
  sleep 0.2
done
shot
cell_shows 6 1 2 && cell_shows 6 2 1 && cell_shows 6 3 2 || fail "a click that activated the window was dropped"
quit_game

# --- Damaged pictures --------------------------------------------------------------------------
# Each kind replaces all three pictures; the board must still be drawn, clickable and winnable.
pictures() {
  rm -rf "$app/gfx"
  mkdir "$app/gfx"
  local k f good
  for k in 0 1 2; do
    f=$app/gfx/$k.gif
    good=$work/gfx.good/$k.gif
    case $1 in
      missing) ;;
      empty) : >"$f" ;;
      truncated) head -c $(( $(stat -c %s "$good") / 2 )) "$good" >"$f" ;;
      random) head -c 4096 /dev/urandom >"$f" ;;
      # A valid header and image descriptor claiming 65535 × 65535, with a two-colour table.
      huge) printf 'GIF89a\xff\xff\xff\xff\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00;' >"$f" ;;
      fifo) mkfifo "$f" ;;
      directory) mkdir "$f" ;;
      endless) ln -s /dev/zero "$f" ;;
    esac
  done
}
for kind in missing empty truncated random huge fifo directory endless; do
  say "pictures: $kind"
  pictures "$kind"
  start_game "$game"
  shot
  cell_outlined 0 1 && cell_outlined 12 15 || fail "pictures $kind: the cells show no outline"
  win_match
  quit_game
done
rm -rf "$app/gfx"
cp -r "$work/gfx.good" "$app/gfx"

# --- Damaged and oversized icons, read by a desktop start --------------------------------------
# Each is ignored: the defaults apply, so the pictures come from gfx and five in a row wins.
for kind in huge empty random fifo directory endless; do
  say "icon: $kind"
  rm -rf "$app/pellmark.info"
  case $kind in
    huge) truncate -s 100M "$app/pellmark.info" ;;
    empty) : >"$app/pellmark.info" ;;
    random) head -c 65536 /dev/urandom >"$app/pellmark.info" ;;
    fifo) mkfifo "$app/pellmark.info" ;;
    directory) mkdir "$app/pellmark.info" ;;
    endless) ln -s /dev/zero "$app/pellmark.info" ;;
  esac
  start_game env PELLMARK_WORKBENCH=1 "$game"
  shot
  cell_shows 0 1 0 || fail "icon $kind: the empty cell's picture is not shown"
  win_match
  quit_game
done

say "GRAPHICSDIR of 5,000 characters"
long=$(head -c 5000 /dev/zero | tr '\0' a)
rm -rf "$app/pellmark.info"
printf 'GRAPHICSDIR=%s\nHOWMANYTOWIN=5\n' "$long" >"$app/pellmark.info"
start_game env PELLMARK_WORKBENCH=1 "$game"
shot
cell_outlined 0 1 || fail "GRAPHICSDIR of 5,000 characters: pictures were found"
win_match
quit_game
# The value is cut to its first 251 characters: a folder of that name holds the pictures.
cp -r "$work/gfx.good" "$app/${long:0:251}"
start_game env PELLMARK_WORKBENCH=1 "$game"
shot
cell_shows 0 1 0 || fail "GRAPHICSDIR of 5,000 characters: the folder of its first 251 is not used"
quit_game
rm -rf "${app:?}/${long:0:251}"
rm -rf "$app/pellmark.info"
cp "$work/info.good" "$app/pellmark.info"

# --- A whole match under memcheck --------------------------------------------------------------
if [ "$sanitized" = no ]; then
  say "memcheck: a match, New Game, Quit"
  start_wait=120 start_game env SDL_VIDEODRIVER=x11 "${memcheck[@]}" "$game"
  pause=0.2 win_match 60
  pause=0.2 click_new_game
  for _ in $(seq 300); do result_window || break; sleep 0.1; done
  result_window && fail "memcheck: New Game left the result window open"
  pause=0.2 quit_game 120
  memcheck_clean "a match"
else
  say "memcheck runs skipped: this build uses the sanitizers"
fi

echo "hostile e2e: passed"
