#!/usr/bin/env bash
# End to end: Orca itself as the screen reader, in a private session with its own accessibility
# bus, under Xvfb and openbox. A match is won through the actions; Orca must say the result
# window's title and its text when the window opens. Orca's debug file logs what it would speak,
# so no speech engine is needed: speech-dispatcher is hidden from it, in a mount namespace of its
# own, and a PID namespace of its own keeps `orca --replace` from ending anyone else's Orca.
# Usage: orca_e2e.sh BUILD_DIR          (77, skipped, where namespaces cannot be made)
source "$(dirname "$0")/lib.sh"

if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi

unshare --pid --fork --mount-proc --mount true 2>/dev/null || { echo "cannot make namespaces: skipped"; exit 77; }

e2e_init
install_game "$(cd "$1" && pwd)"
client=$(cd "$(dirname "$0")" && pwd)/a11y_client.py
start_xvfb
start_openbox

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
e2e_pids+=("$!")
launcher_ready() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
wait_until 10 launcher_ready || fail "the accessibility bus did not start: $(cat "$work/launcher.log")"
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null

log=$work/orca.log
mkdir -p "$work/home"
HOME=$work/home unshare --pid --fork --kill-child --mount-proc --mount bash -c \
  "mount --bind /bin/false /usr/bin/speech-dispatcher && exec orca --replace --debug-file '$log'" \
  >"$work/orca.out" 2>&1 &
e2e_pids+=("$!")
spoken() { grep -a "SPEECH OUTPUT: '.*$1" "$log" >/dev/null 2>&1; }
wait_until 60 spoken "Screen reader on" || fail "Orca did not start: $(tail -n 20 "$work/orca.out")"

start_game "$game"
/usr/bin/python3 "$client" play >"$work/play" 2>"$work/client.err" || fail "play: $(cat "$work/client.err")"
# openbox gives the result window the focus, and Orca presents the window it activates.
wait_until 20 spoken "Game Completed" || fail "Orca did not say the result window's title:
$(grep -a 'SPEECH OUTPUT' "$log" | tail -n 10)"
wait_until 10 spoken "Player X Wins!" || fail "Orca did not read the result:
$(grep -a 'SPEECH OUTPUT' "$log" | tail -n 10)"
grep -a "SPEECH OUTPUT" "$log"

/usr/bin/python3 "$client" finish >"$work/finish" 2>"$work/client.err" || fail "finish: $(cat "$work/client.err")"
wait_game_end 10
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo "orca e2e: passed"
