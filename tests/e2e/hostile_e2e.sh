#!/usr/bin/env bash
# Hostile conditions, end to end on the installed game under Xvfb: a flood of SIGINTs, no display,
# resizes from outside, clicks that activate the window, damaged pictures, damaged and oversized
# icons, an overlong GRAPHICSDIR, and memcheck runs.
# Usage: hostile_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
build=$(cd "$1" && pwd)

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

# --- A private X server ---------------------------------------------------------------------
start_xvfb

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
play 6 8 2
quit_game

# --- SIGINTs in a flood while the game starts and while it quits -------------------------------
# Every run must end as Quit ends it: status 0, promptly, no abort and no hang.
runs=${PELLMARK_FLOOD_RUNS:-200}
say "$runs starts and quits in a flood of SIGINTs"
# The flood begins once the program runs, not while the shell that starts it still prepares the
# exec (a SIGINT there ends the shell's child, as it would end any program).
flood() { while kill -INT "$1" 2>/dev/null; do :; done; }
started() { [ "$(readlink "/proc/$1/exe")" = "$(readlink -f "$game")" ]; }
for run in $(seq "$runs"); do
  "$game" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  wait_until 10 started "$game_pid" || fail "run $run: the game did not start"
  flood "$game_pid" &
  flooder=$!
  win=$(game_window '"Pellmark" v1\.1') || fail "run $run: the main window did not appear in the flood"
  height=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
  width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  side_x=$(side_column_x "$width")
  click_quit
  wait_game_end 10
  wait "$flooder" 2>/dev/null || true
  [ "$status" -eq 0 ] || fail "run $run: quitting in a flood of SIGINTs ended with status $status"
done

# --- The window resized from outside, as a window manager may do to any window ---------------
say "resized from outside"
start_game "$game"
mark=2
for size in "300 120" "1000 700" "$width $height"; do
  xdotool windowsize "$win" $size
  # A window made larger than its layout shows the layout centred; a smaller one its top left.
  read -r w h <<< "$size"
  origin_x=$(( w > width ? (w - width) / 2 : 0 ))
  origin_y=$(( h > height ? (h - height) / 2 : 0 ))
  play 0 "$mark" 2
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended when its window was resized to $size"
  play 1 "$mark" 1
  mark=$((mark + 1))
done
origin_x=0 origin_y=0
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
  wait_cell 6 "$c" $(( c % 2 == 1 ? 2 : 1 )) || fail "a click that activated the window was dropped"
done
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
  blind=1 win_match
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
blind=1 win_match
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
  start_wait=120 start_game "${memcheck[@]}" "$game"
  cell_wait=60 win_match 60
  click_new_game
  wait_until 60 eval '! result_window' || fail "memcheck: New Game left the result window open"
  quit_game 120
  memcheck_clean "a match"
else
  say "memcheck runs skipped: this build uses the sanitizers"
fi

echo "hostile e2e: passed"
