#!/usr/bin/env bash
# End to end: the installed game seen by a screen reader's library (Debian's pyatspi) in a
# private session with its own accessibility bus, under Xvfb: the tree, a match won through the
# actions after accessibility was turned off and on again, the result window announced, and
# nothing at all while accessibility is off.
# Usage: a11y_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

# Everything runs in a session bus of its own, which ends with the script.
if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi

e2e_init
install_game "$(cd "$1" && pwd)"
client=$(cd "$(dirname "$0")" && pwd)/a11y_client.py
start_xvfb

# Without a session bus nothing of D-Bus is even loaded.
start_game env -u DBUS_SESSION_BUS_ADDRESS "$game"
! grep -q libdbus "/proc/$game_pid/maps" || fail "libdbus is loaded without a session bus"
quit_game

# The session's accessibility bus, off to begin with.
start_a11y_bus
set_a11y_enabled false

# Off: the game neither registers nor connects to the accessibility bus. Its runtime directory
# is the test's own, to see the socket it makes for screen readers that talk to it directly.
runtime=$work/runtime
mkdir -m 700 "$runtime"
start_game env XDG_RUNTIME_DIR="$runtime" "$game"
sleep 0.5
/usr/bin/python3 "$client" absent "$game_pid" 2>"$work/client.err" || fail "accessibility off: $(cat "$work/client.err")"
# The setting is read without a bus library.
! grep -q libdbus "/proc/$game_pid/maps" || fail "libdbus is loaded while accessibility is off"

# Turned on while the game runs: it registers and serves its tree.
set_a11y_enabled true
/usr/bin/python3 "$client" tree >"$work/tree" 2>"$work/client.err" || fail "tree: $(cat "$work/client.err")"
grep -q libdbus "/proc/$game_pid/maps" || fail "the game serves its tree without libdbus?"
cat "$work/tree"
[ -n "$(ls -A "$runtime")" ] || fail "no socket for direct clients in the runtime directory: the walk went through the bus"

# Turned off and on again: the game leaves the accessibility bus and comes back, and the match
# below is heard through the server it starts anew.
set_a11y_enabled false
/usr/bin/python3 "$client" gone 2>"$work/client.err" || fail "turned off: $(cat "$work/client.err")"
set_a11y_enabled true

# A match won through the actions; every acted cell shows its mark inside its extents.
/usr/bin/python3 "$client" play >"$work/play" 2>"$work/client.err" || fail "play: $(cat "$work/client.err")"
grep name_event_ms "$work/play"
screenshot root "$work/root.png"
while read -r _ row column mark x y w h; do
  picture=2
  [ "$mark" = O ] && picture=1
  convert "$work/root.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/cell.png"
  [ "$(compare -metric AE "$work/cell.png" "$work/gfx.good/$picture.gif" null: 2>&1)" = "0" ] \
    || fail "cell $row,$column does not show $mark inside its extents ${w}x${h}+${x}+${y}"
done < <(grep '^cell ' "$work/play")
[ "$(grep -c '^cell ' "$work/play")" -eq 9 ] || fail "the match took $(grep -c '^cell ' "$work/play") moves, not 9"

# Reset Stats, About and Quit Program through their actions: the game ends with status 0.
/usr/bin/python3 "$client" finish >"$work/finish" 2>"$work/client.err" || fail "finish: $(cat "$work/client.err")"
wait_game_end 10
[ "$status" -eq 0 ] || fail "Quit Program through its action ended the game with status $status"
[ -z "$(ls -A "$runtime")" ] || fail "the game left $(ls -A "$runtime") in its runtime directory"

echo "a11y e2e: passed"
