#!/usr/bin/env bash
# End to end: Orca itself as the screen reader, in a private session with its own accessibility
# bus, under Xvfb and openbox. A match is won through the actions; Orca must read the first
# clicked cell with its new mark, and the result window's title and text when it opens. Orca's debug file logs what it would speak,
# so its speech is turned off in its settings (no speech engine is started or waited for), and a
# PID namespace of its own keeps `orca --replace` from ending anyone else's Orca.
# Usage: orca_e2e.sh BUILD_DIR          (77, skipped, where namespaces cannot be made)
source "$(dirname "$0")/lib.sh"

if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi

unshare --pid --fork --mount-proc true 2>/dev/null || { echo "cannot make a PID namespace: skipped"; exit 77; }

e2e_init
install_game "$(cd "$1" && pwd)"
client=$(cd "$(dirname "$0")" && pwd)/a11y_client.py
start_xvfb
start_openbox

start_a11y_bus
set_a11y_enabled true

log=$work/orca.log
mkdir -p "$work/home/.local/share/orca"
cat >"$work/home/.local/share/orca/user-settings.conf" <<'SETTINGS'
{"general": {"enableSpeech": false, "enableBraille": false}, "profiles": {"default": {"profile": ["Default", "default"],
 "pronunciations": {}, "keybindings": {}}}, "pronunciations": {}, "keybindings": {}}
SETTINGS
# unshare passes no signal on to Orca: Orca itself is stopped, by its process id, and unshare
# then ends with it.
HOME=$work/home unshare --pid --fork --kill-child --mount-proc orca --replace --debug-file "$log" >"$work/orca.out" 2>&1 &
orca_ns=$!
stop_orca() {
  local child
  child=$(ps -o pid= --ppid "$orca_ns" 2>/dev/null | tr -d ' ' || true)
  if [ -n "$child" ]; then
    kill "$child" 2>/dev/null || true
    wait_until 10 eval '! kill -0 "$orca_ns" 2>/dev/null' || kill -9 "$child" 2>/dev/null || true
  fi
  wait "$orca_ns" 2>/dev/null || true
  orca_ns=
}
trap 'set +e; [ -n "$orca_ns" ] && stop_orca; e2e_cleanup' EXIT
/usr/bin/python3 "$client" listed orca 2>"$work/client.err" || fail "Orca did not start: $(cat "$work/client.err")
$(tail -n 20 "$work/orca.out")"

start_game "$game"
/usr/bin/python3 "$client" play 1.5 >"$work/play" 2>"$work/client.err" || fail "play: $(cat "$work/client.err")"
/usr/bin/python3 "$client" finish 1.5 >"$work/finish" 2>"$work/client.err" || fail "finish: $(cat "$work/client.err")"
wait_game_end 10
[ "$status" -eq 0 ] || fail "the game ended with status $status"

# Orca writes its debug file in blocks: what it said is all there once it has ended.
stop_orca
speech=$(grep -a "SPEECH OUTPUT" "$log" || true)
echo "$speech"
# The clicked cell holds the screen reader's attention, so the mark its click placed is read.
grep -q "'Row 1, column 1, X" <<<"$speech" || fail "Orca did not read the first move's cell with its mark"
grep -q "Game Completed dialog Player X Wins!" <<<"$speech" || fail "Orca did not read the result window when it opened"
grep -q "About dialog The first player" <<<"$speech" || fail "Orca did not read the About window when it opened"
echo "orca e2e: passed"
