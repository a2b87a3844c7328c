#!/usr/bin/env bash
# Measures the accessibility bridge with accessibility on, in a private session under Xvfb:
#   - the whole tree walked by Debian's pyatspi as a screen reader first meets it (name, role
#     and child count of every object), a fresh client each round, beside the same walk of a
#     GTK game from Debian (four-in-a-row, through GTK's own bridge), per object too;
#   - a cell's action to its name-change event, over a match won through the actions;
#   - CPU ticks and wake-ups (voluntary context switches) of the idle game over 10 seconds;
#   - a key's trip: from xdotool's key command (one xdotool, reading commands) to the game's
#     NotifyListenersSync on the accessibility bus, as dbus-monitor stamps its arrival there
#     (an upper bound of the trip from the display's event to the bus call);
#   - with PELLMARK_BEFORE naming the build folder of an earlier commit (made with the same
#     options, say in a git worktree), first, with accessibility off in the same session: the
#     time from exec to the first viewable window and the resident memory 2 s after it, of both
#     programs in alternating rounds.
# Usage: bash bench/a11y_measure.sh [ROUNDS]      (9 rounds unless told otherwise)
# Builds into build-bench/ (Release, PELLMARK_BENCH=ON; PELLMARK_BENCH_BUILD names another folder).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}

if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  source scripts/packages.sh
  bash scripts/deps.sh "${BUILD_PACKAGES[@]}" dbus dbus-x11 at-spi2-core python3-pyatspi xvfb xdotool \
    x11-utils four-in-a-row
  build=${PELLMARK_BENCH_BUILD:-$PWD/build-bench}
  cmake --preset bench -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  # Everything runs in a session bus of its own, which ends with the script.
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$rounds" "$build"
fi
build=$2
client=$PWD/tests/e2e/a11y_client.py
source tests/e2e/lib.sh
e2e_init
install_game "$build"
start_xvfb
start_a11y_bus
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Accessibility off: this build beside the earlier one.
if [ -n "${PELLMARK_BEFORE:-}" ]; then
  set_a11y_enabled false
  watch=$build/bench/window_watch
  rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
  start_off() {  # name program: appends "milliseconds rss_kib" to the name's file
    local ms pid win
    read -r ms pid win < <("$watch" --log "$work/$1.log" -- "$2") || fail "$1 showed no window"
    sleep 2
    echo "$ms $(rss_kib "$pid")" >>"$work/$1.off"
    kill "$pid"
    wait_until 5 eval "! kill -0 $pid 2>/dev/null" || true
  }
  for round in $(seq "$rounds"); do
    if ((round % 2)); then start_off now "$build/pellmark"; start_off before "$PELLMARK_BEFORE/pellmark"
    else start_off before "$PELLMARK_BEFORE/pellmark"; start_off now "$build/pellmark"; fi
  done
  for name in now before; do
    echo "off, $name: first window median $(awk '{ print $1 }' "$work/$name.off" | median) ms," \
      "resident memory median $(awk '{ print $2 }' "$work/$name.off" | median) KiB"
  done
fi
set_a11y_enabled true

# The walks: the game and the peer, each round one after the other so that both meet alike load.
peer=/usr/games/four-in-a-row
start_game "$game"
peer_pid=
if [ -x "$peer" ]; then
  "$peer" >/dev/null 2>&1 &
  peer_pid=$!
  e2e_pids+=("$peer_pid")
  /usr/bin/python3 "$client" listed four-in-a-row >/dev/null 2>"$work/client.err" ||
    fail "four-in-a-row did not register: $(cat "$work/client.err")"
fi
walk_of() {  # application name: "objects milliseconds"
  A11Y_APPLICATION=$1 /usr/bin/python3 "$client" walks 1 | awk '{ print $2, $4 }'
}
: >"$work/game.walks"
: >"$work/peer.walks"
game_ticks=0
for _ in $(seq "$rounds"); do
  ticks=$(cpu_ticks "$game_pid")
  walk_of pellmark >>"$work/game.walks"
  game_ticks=$((game_ticks + $(cpu_ticks "$game_pid") - ticks))
  [ -n "$peer_pid" ] && walk_of four-in-a-row >>"$work/peer.walks"
done
[ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
read -r game_objects _ <"$work/game.walks"
read -r peer_objects _ <"$work/peer.walks" || peer_objects=0
game_walk=$(awk '{ print $2 }' "$work/game.walks" | median)
peer_walk=$(awk '{ print $2 }' "$work/peer.walks" | median)
peer_walk=${peer_walk:-0}
per_object() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.3f", t / n }'; }
echo "walk: pellmark $game_objects objects, median $game_walk ms ($(per_object "$game_walk" "$game_objects") ms an object);" \
  "range $(sort -n "$work/game.walks" -k2 | awk 'NR == 1 { a = $2 } { b = $2 } END { print a "-" b }') ms"
echo "walk: the game's own CPU time $(awk -v t="$game_ticks" -v r="$rounds" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "%.1f", t * 1000 / hz / r }') ms a walk (its answers, the client's start and lookup included)"
[ "$peer_objects" -gt 0 ] && echo "walk: four-in-a-row $peer_objects objects, median $peer_walk ms ($(per_object "$peer_walk" "$peer_objects") ms an object)"
echo "walk target: <= 100 ms for the whole tree"

# A match won through the actions: each move's action to its name-change event.
/usr/bin/python3 "$client" play >"$work/play" 2>"$work/client.err" || fail "play: $(cat "$work/client.err")"
grep name_event_ms "$work/play"

# Idle with accessibility on and the client gone: ticks and wake-ups over 10 seconds.
sleep 1
switches() { awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }' /proc/"$game_pid"/task/*/status; }
ticks=$(cpu_ticks "$game_pid")
wakes=$(switches)
sleep 10
echo "idle 10 s: $(( $(cpu_ticks "$game_pid") - ticks )) ticks, $(( $(switches) - wakes )) wake-ups"

# A key's trip to the registry: the pointer over the board, so that the keys go to it.
a11y_address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
  sed -n 's/^ *string "\(.*\)"$/\1/p')
xdotool mousemove --window "$win" 20 20
/usr/bin/python3 - "$a11y_address" "$((rounds * 5))" <<'PYTHON'
import select, subprocess, sys, time
address, count = sys.argv[1], int(sys.argv[2])
monitor = subprocess.Popen(["dbus-monitor", "--address", address, "member='NotifyListenersSync'"],
                           stdout=subprocess.PIPE, text=True, bufsize=1)
time.sleep(1)
keys = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True, bufsize=1)
def next_call(limit):
    end = time.time() + limit
    while time.time() < end:
        ready, _, _ = select.select([monitor.stdout], [], [], 0.1)
        if ready:
            line = monitor.stdout.readline()
            if "member=NotifyListenersSync" in line:
                return float(line.split("time=")[1].split()[0])
    return None
trips = []
for _ in range(count):
    sent = time.time()
    keys.stdin.write("key a\n")
    arrived = next_call(2)        # the press
    next_call(2)                  # its release
    if arrived:
        trips.append((arrived - sent) * 1000)
    time.sleep(0.1)
keys.stdin.close()
monitor.kill()
trips.sort()
if not trips:
    print("key trip: no key reached the bus")
else:
    print(f"key trip: {len(trips)} keys, median {trips[len(trips) // 2]:.2f} ms, max {trips[-1]:.2f} ms"
          " (target <= 5 ms median)")
PYTHON
