#!/usr/bin/env bash
# End to end on Wayland under tight limits: the installed game in weston nested in a private Xvfb,
# started with a range of address-space limits (ulimit -v) and with few file descriptors
# (ulimit -n). Each run either shows a complete window that takes a click, or ends with a status
# other than 0 and a line on stderr saying why; none aborts or crashes, none runs on unseen.
# Usage: wayland_limits_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
build=$(cd "$1" && pwd)
# The sanitizers reserve far more address space than any limit here, and a sanitized program
# cannot start under one; those builds are watched by the sanitizers instead.
if grep -q '^PELLMARK_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "wayland limits e2e: skipped, this build uses the sanitizers"
  exit 77
fi
install_game "$build"
need_tools weston xdotool import convert od awk
start_xvfb
weston_init
start_weston

# The main window on the last screen, by its board: sets ox, oy, width and height (scale 1).
window_found() {
  screen
  local corner
  corner=$(board_corner)
  [ -n "$corner" ] || return 1
  read -r ox oy <<<"$corner"
  layout
  ox=$((ox - column_left[1])) oy=$((oy - row_top[0])) width=$window_width height=$window_height
}
shot() { screen && convert "$work/screen.png" -crop "${width}x${height}+${ox}+${oy}" +repage "$work/shot.png"; }
click() { xdotool mousemove --window "$output" $((ox + $1)) $((oy + $2)) click 1; }
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
shown_or_ended() { ended || window_found; }

# Starts the game under the limit and waits for one of the two outcomes; sets outcome to "shown"
# or "ended" (and status), and problem to what was wrong, if anything.
run_limited() {  # what, ulimit arguments
  local what=$1
  shift
  problem= status=
  (ulimit "$@" && exec env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" "$game") \
    >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  if ! wait_until 10 shown_or_ended; then
    outcome=invisible problem="$what: the game runs without a window on the screen"
  elif ended; then
    wait_game_end 1
    outcome=ended
    if [ "$status" -eq 0 ]; then
      problem="$what: the game ended with status 0 and no window"
    elif [ "$status" -ge 128 ]; then
      problem="$what: the game was killed by signal $((status - 128)): $(tail -n 2 "$work/err" | tr '\n' ' ')"
    elif ! grep -q '^pellmark: ' "$work/err"; then
      problem="$what: the game ended ($status) without saying why: $(cat "$work/err")"
    fi
    return
  else
    outcome=shown
    # Complete: the first and the last cell drawn, and a click answered.
    shot
    if ! { cell_shows 0 1 0 && cell_shows 12 15 0; }; then
      problem="$what: the window is not drawn completely"
    else
      click "$(cell_x 7)" "$(cell_y 6)"
      wait_cell 6 7 2 || problem="$what: a click on the window showed no mark"
    fi
  fi
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# Every limit is tried; the runs that went wrong are listed together at the end.
problems=()
try_limit() {  # what, ulimit arguments
  run_limited "$@"
  echo "   $1: $outcome${status:+ ($status)} $(grep '^pellmark: ' "$work/err" | tail -n1)"
  [ -z "$problem" ] || problems+=("$problem")
}

say "address space limits: a complete window or a reason"
shown=0 ended=0
for kib in 12000 14000 16000 17000 18000 18500 19000 19500 20000 20500 21000 21500 22000 22500 23000 \
           23500 24000 25000 26000 28000 32000 40000; do
  try_limit "ulimit -v $kib" -v "$kib"
  [ "$outcome" = shown ] && shown=$((shown + 1)) || ended=$((ended + 1))
done
# The range is meant to reach both ends: too little to start, and enough for the window.
[ "$shown" -gt 0 ] && [ "$ended" -gt 0 ] || problems+=("the range of limits gave $shown windows and $ended ends")

say "few file descriptors: a complete window or a reason; the back end's reason names the limit"
# Fewer than 5 and the dynamic loader itself cannot start the program.
for files in 5 6 7 8 9 10; do
  try_limit "ulimit -n $files" -n "$files"
  if [ "$outcome" = ended ] && grep -q '^pellmark: the Wayland display' "$work/err" \
     && ! grep -q 'Too many open files' "$work/err"; then
    problems+=("with $files descriptors the limit is not named: $(grep '^pellmark: ' "$work/err" | tr '\n' ' ')")
  fi
done

[ "${#problems[@]}" -eq 0 ] || fail "$(printf '%s\n' "${problems[@]}")"
echo "wayland limits e2e: passed"
