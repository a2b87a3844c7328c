#!/usr/bin/env bash
# End to end with little address space (ulimit -v): from too little to load the libraries to
# plenty, every start of the installed game either shows its whole window and quits normally,
# or ends by itself with a status other than 0 and a line on standard error saying why. None
# aborts or crashes, and none lives on without a window.
# Usage: x11_memory_e2e.sh BUILD_DIR [KIB...]
source "$(dirname "$0")/lib.sh"
# AddressSanitizer reserves terabytes of address space for itself: no limit lets it start.
if grep -q '^PELLMARK_SANITIZE:BOOL=ON$' "$1/CMakeCache.txt"; then
  echo "x11 memory e2e: skipped, this build uses the sanitizers"
  exit 77
fi
e2e_init
install_game "$(cd "$1" && pwd)"
shift
need_tools xdotool import convert compare
start_xvfb

# The edges lie between 10 and 26 MiB here (fontconfig crashed, when it ran out while reading
# its configuration, in a band of 200 KiB about 16.7 MiB): that range in steps of 500 KiB, and a
# few limits below and above it.
limits=("$@")
[ ${#limits[@]} -gt 0 ] || limits=(8000 9000 $(seq 10000 500 26000) 32000 40000 60000)
# Each start is watched until one of the two outcomes: its main window viewable, or its end (most
# starts under too little memory end within a fraction of a second, and are not waited on longer).
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
shown_or_ended() { ended || { found_window '"Pellmark" v1\.1' && win=$found; }; }
shown=0 refused=0
for kib in "${limits[@]}"; do
  (ulimit -v "$kib" && exec "$game") >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  win=
  wait_until 10 shown_or_ended || true
  if [ -n "$win" ]; then
    # The whole window: the board's corners show their pictures (with a font found under
    # pressure the side column may be wider, so nothing right of the board is compared).
    shot
    cell_shows 0 1 0 && cell_shows 12 15 0 || fail "ulimit -v $kib: the window is not drawn"
    width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    height=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    side_x=$(side_column_x "$width")
    play 6 7 2
    quit_game
    shown=$((shown + 1))
    echo "ulimit -v $kib: window shown"
  else
    wait_until 5 eval '! kill -0 "$game_pid" 2>/dev/null' \
      || fail "ulimit -v $kib: the game runs without a window
$(windows_report)"
    status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "ulimit -v $kib: the game ended with status $status"
    [ -s "$work/err" ] || fail "ulimit -v $kib: the game ended with status $status and said nothing on standard error"
    refused=$((refused + 1))
    echo "ulimit -v $kib: status $status, $(head -n1 "$work/err")"
  fi
done
# The range must hold both outcomes, or it no longer shows where the edge is.
[ $# -gt 0 ] || { [ "$shown" -gt 0 ] && [ "$refused" -gt 0 ]; } || fail "$shown runs showed the window, $refused ended"

echo "x11 memory e2e: passed"
