#!/usr/bin/env bash
# End to end on Wayland: the installed game in weston (nested in a private Xvfb) seen by a screen
# reader's library (Debian's pyatspi) in a private session with its own accessibility bus: the
# tree, a match won through the actions with every move's name heard, the result window, About,
# and Quit Program through its action. Wayland keeps the places of windows to itself, so the
# extents there are relative to each window and are not compared with the screen.
# Usage: a11y_weston_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi

e2e_init
install_game "$(cd "$1" && pwd)"
need_tools weston xdotool import
client=$(cd "$(dirname "$0")" && pwd)/a11y_client.py
start_xvfb
weston_init
start_weston
start_a11y_bus
set_a11y_enabled true

env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" PELLMARK_DISPLAY=wayland "$game" \
  >"$work/out" 2>"$work/err" </dev/null &
game_pid=$!
/usr/bin/python3 "$client" listed pellmark 2>"$work/client.err" || fail "the game did not register: $(cat "$work/client.err")"
/usr/bin/python3 "$client" tree >"$work/tree" 2>"$work/client.err" || fail "tree on weston: $(cat "$work/client.err")"
cat "$work/tree"
/usr/bin/python3 "$client" play >"$work/play" 2>"$work/client.err" || fail "play on weston: $(cat "$work/client.err")"
grep name_event_ms "$work/play"
[ "$(grep -c '^cell ' "$work/play")" -eq 9 ] || fail "the match took $(grep -c '^cell ' "$work/play") moves, not 9"
/usr/bin/python3 "$client" finish >"$work/finish" 2>"$work/client.err" || fail "finish on weston: $(cat "$work/client.err")"
wait_game_end 10
[ "$status" -eq 0 ] || fail "Quit Program through its action ended the game on weston with status $status"
echo "a11y weston e2e: passed"
