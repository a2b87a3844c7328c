#!/usr/bin/env bash
# End to end: Orca itself as the screen reader, in a private session with its own accessibility
# bus, under Xvfb and openbox. First a match is won through the actions; Orca must read the
# first clicked cell with its new mark, and the result window's title and text when it opens.
# Then a player plays by keys alone (orca_player.py): keys pressed with xdotool in the focused
# window, Orca's flat review to the cells, Orca's click, the win heard, About read, New Game and
# Quit Program clicked, Alt+Tab away and back. Orca's debug file logs what it would speak,
# and its speech goes to a speech server of the test's own that says nothing (no speech engine is
# started or waited for; with speech turned off Orca would not log its flat review either); a
# sitecustomize of the test's own has Python write that file line by line, so that the player
# hears each thing as it is said. A PID namespace of its own keeps `orca --replace` from ending
# anyone else's Orca.
# Usage: orca_e2e.sh BUILD_DIR          (77, skipped, where namespaces cannot be made)
source "$(dirname "$0")/lib.sh"

if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi

unshare --pid --fork --mount-proc true 2>/dev/null || { echo "cannot make a PID namespace: skipped"; exit 77; }

e2e_init
install_game "$(cd "$1" && pwd)"
client=$(cd "$(dirname "$0")" && pwd)/a11y_client.py
player=$(cd "$(dirname "$0")" && pwd)/orca_player.py
start_xvfb
start_openbox

start_a11y_bus
set_a11y_enabled true

log=$work/orca.log
mkdir -p "$work/home/.local/share/orca"
cat >"$work/home/.local/share/orca/user-settings.conf" <<'SETTINGS'
{"general": {"enableSpeech": true, "speechServerFactory": "pellmark_silent_speech", "enableBraille": false}, "profiles": {"default": {"profile": ["Default", "default"],
 "pronunciations": {}, "keybindings": {}}}, "pronunciations": {}, "keybindings": {}}
SETTINGS
mkdir -p "$work/python"
cat >"$work/python/sitecustomize.py" <<'PYTHON'
import builtins, os
_open = builtins.open
_log = os.environ.get("PELLMARK_ORCA_LOG")
def _line_by_line(file, mode="r", buffering=-1, *args, **kwargs):
    if _log and file == _log and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)
builtins.open = _line_by_line
PYTHON
cat >"$work/python/pellmark_silent_speech.py" <<'PYTHON'
from orca import speechserver
class SpeechServer(speechserver.SpeechServer):
    _server = None
    @staticmethod
    def getFactoryName():
        return "silent"
    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]
    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server
    @staticmethod
    def shutdownActiveServers():
        pass
    def getInfo(self):
        return ["silent", "silent"]
    def getVoiceFamilies(self):
        return []
    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            pass
PYTHON
# unshare passes no signal on to Orca: Orca itself is stopped, by its process id, and unshare
# then ends with it.
PYTHONPATH=$work/python PELLMARK_ORCA_LOG=$log HOME=$work/home unshare --pid --fork --kill-child --mount-proc orca --replace --debug-file "$log" >"$work/orca.out" 2>&1 &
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
speech=$(grep -a "SPEECH OUTPUT" "$log" || true)

# The player's own path: keys only.
start_game "$game"
player_status=0
/usr/bin/python3 "$player" "$log" >"$work/player" 2>"$work/player.err" || player_status=$?
if [ "$player_status" -ne 0 ]; then
  cat "$work/player"
  [ -n "${PELLMARK_ORCA_LOG_COPY:-}" ] && cp "$log" "$PELLMARK_ORCA_LOG_COPY"
  fail "playing by keys: $(cat "$work/player.err")"
fi
cat "$work/player"
wait_game_end 10
[ "$status" -eq 0 ] || fail "the game quit by keys ended with status $status"

stop_orca
echo "$speech"
# The clicked cell holds the screen reader's attention, so the mark its click placed is read,
# then where it is.
grep -A1 -q "'X push button" <<<"$speech" || fail "Orca did not read the first move's cell with its mark"
grep -q "'Row 1, column 1" <<<"$speech" || fail "Orca did not read the first move's place"
grep -q "Game Completed dialog Player X Wins!" <<<"$speech" || fail "Orca did not read the result window when it opened"
grep -q "About dialog \"Pellmark\" v1.1 The first player" <<<"$speech" ||
  fail "Orca did not read the About window, every line, when it opened"
echo "orca e2e: passed"
