#!/usr/bin/env bash
# End to end: the installed game under attack from its buses and from clients of its own socket,
# each attack followed by real clicks on Xvfb that must be answered within 1 s:
#   session buses that close after OK, stall, dribble, or never accept (a full listen queue): the
#   first window within 3 s;
#   the accessibility bus's daemon stopped while accessibility turns on: clicks answered, and the
#   game registered once the daemon resumes;
#   1,200 idle connections, unread replies and partial messages on the game's socket: memory
#   within 64 MiB of the start, the game idle, a fresh client still served;
#   another user (made and removed here; root only) cannot connect, with XDG_RUNTIME_DIR unset and
#   with it pointing at a shared folder;
#   SIGKILL, then a new start: direct clients served, the old socket gone.
# Usage: a11y_attack_e2e.sh BUILD_DIR   (exits 77 after the rest where it cannot make a user)
source "$(dirname "$0")/lib.sh"

if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi

e2e_init
need_tools xdotool python3 dbus-send
install_game "$(cd "$1" && pwd)"
here=$(cd "$(dirname "$0")" && pwd)
client=$here/a11y_client.py
attacker=$here/a11y_attacker.py
start_xvfb

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$game_pid/status"; }
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended during $1 (status: $(wait "$game_pid"; echo $?))"; }

# A real click on the next empty cell, answered on the screen within 1 s. Marks alternate, two
# columns apart, so that no line of five forms.
moves=0
click_answered() {
  local row=$((moves / 7)) column=$((1 + 2 * (moves % 7))) mark=2 start
  [ $((moves % 2)) -eq 1 ] && mark=1
  start=$(now_ms)
  click "$(cell_x "$column")" "$(cell_y "$row")"
  until shot && cell_shows "$row" "$column" "$mark"; do
    [ $(( $(now_ms) - start )) -le 1000 ] || fail "$1: the click on cell $row,$column was not answered within 1 s"
    sleep 0.02
  done
  moves=$((moves + 1))
  echo "   $1: click answered in $(( $(now_ms) - start )) ms"
}

# --- Broken session buses: the game opens its window at once and plays.
for mode in close stall dribble full; do
  bus=$work/bus-$mode
  python3 "$attacker" bus "$mode" "$bus" &
  e2e_pids+=("$!")
  wait_until 5 test -S "$bus" || fail "the fake bus ($mode) did not start"
  start=$(now_ms)
  start_wait=3 start_game env DBUS_SESSION_BUS_ADDRESS="unix:path=$bus" "$game"
  took=$(( $(now_ms) - start ))
  [ "$took" -le 3000 ] || fail "a session bus that does '$mode': the first window took $took ms"
  say "session bus that does '$mode': first window in $took ms"
  moves=0
  click_answered "bus $mode"
  sleep 1
  alive "a session bus that does '$mode'"
  click_answered "bus $mode"
  quit_game
done

# --- The accessibility bus's daemon stopped while accessibility turns on.
start_a11y_bus
launcher=${e2e_pids[-1]}  # ours: the one start_a11y_bus started, never another test's
set_a11y_enabled false
runtime=$work/runtime
mkdir -m 700 "$runtime"
start_game env XDG_RUNTIME_DIR="$runtime" "$game"
moves=0
a11y_daemon=$(pgrep -P "$launcher" dbus-daemon | head -n1)
[ -n "$a11y_daemon" ] || fail "no accessibility bus daemon under the launcher $launcher"
kill -STOP "$a11y_daemon"
set_a11y_enabled true
for _ in 1 2 3 4; do
  click_answered "accessibility bus stopped"
  sleep 1.5
done
alive "the stopped accessibility bus"
kill -CONT "$a11y_daemon"
start=$(now_ms)
/usr/bin/python3 "$client" listed pellmark 2>"$work/client.err" || fail "not registered after the bus resumed: $(cat "$work/client.err")"
say "accessibility bus resumed: registered within $(( $(now_ms) - start )) ms"
/usr/bin/python3 "$client" walks 1 >"$work/walk" 2>"$work/client.err" || fail "walk after the stop: $(cat "$work/client.err")"
click_answered "after the resume"

# --- The game's own socket: idle connections, unread replies, partial messages.
socket_path=$runtime/pellmark-a11y-$game_pid
[ -S "$socket_path" ] || fail "no direct socket at $socket_path: $(ls -la "$runtime")"
sleep 0.5
rss_start=$(rss_kib)
python3 "$attacker" idle "$socket_path" 1200 >"$work/idle.out" 2>"$work/idle.err" &
idle_pid=$!
e2e_pids+=("$idle_pid")
wait_until 30 grep -q held "$work/idle.out" || fail "the idle connections were not made: $(cat "$work/idle.err")"
sleep 0.5
ticks=$(cpu_ticks "$game_pid")
sleep 3
idle_ticks=$(( $(cpu_ticks "$game_pid") - ticks ))
[ "$idle_ticks" -le 5 ] || fail "1,200 idle connections: the game used $idle_ticks ticks in 3 s"
descriptors=$(ls "/proc/$game_pid/fd" | wc -l)
say "1,200 idle connections: $idle_ticks ticks in 3 s, $descriptors descriptors open"
click_answered "idle connections"
/usr/bin/python3 "$client" walks 1 >/dev/null 2>"$work/client.err" || fail "a fresh client among idle connections: $(cat "$work/client.err")"
dbus-send --peer="unix:path=$socket_path" --print-reply /org/a11y/atspi/accessible/root \
  org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:Name >"$work/fresh" 2>&1 \
  || fail "a fresh direct client was not served: $(cat "$work/fresh")"
grep -q pellmark "$work/fresh" || fail "a fresh direct client got: $(cat "$work/fresh")"

python3 "$attacker" unread "$socket_path" 10000 >"$work/unread" 2>&1 || fail "unread: $(cat "$work/unread")"
grep -q closed "$work/unread" || fail "a client that reads no replies was not closed: $(cat "$work/unread")"
say "unread replies: $(cat "$work/unread")"
click_answered "unread replies"
python3 "$attacker" partial "$socket_path" 5 $((120 << 20)) >"$work/partial" 2>&1 || fail "partial: $(cat "$work/partial")"
grep -q "closed 5 of 5" "$work/partial" || fail "clients sending oversized messages were kept: $(cat "$work/partial")"
click_answered "partial messages"
rss_end=$(rss_kib)
[ -n "$rss_start" ] && [ -n "$rss_end" ] || fail "the resident memory could not be read"
grown=$(( (rss_end - rss_start) / 1024 ))
[ "$grown" -le 64 ] || fail "memory grew by $grown MiB under the attacks ($rss_start KiB to $rss_end KiB)"
say "memory under the attacks: $rss_start KiB at the start, $rss_end KiB after ($grown MiB more)"
kill "$idle_pid"
dbus-send --peer="unix:path=$socket_path" --print-reply /org/a11y/atspi/accessible/root \
  org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:Name >/dev/null 2>&1 \
  || fail "the direct socket stopped serving after the attacks"

# --- SIGKILL, then a new start: the old socket is removed and the new one serves.
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=
[ -S "$socket_path" ] || fail "the killed game's socket is already gone (nothing was tested)"
start_game env XDG_RUNTIME_DIR="$runtime" "$game"
/usr/bin/python3 "$client" tree >/dev/null 2>"$work/client.err" || fail "after a SIGKILL: $(cat "$work/client.err")"
[ -S "$runtime/pellmark-a11y-$game_pid" ] || fail "the new start serves no direct socket: $(ls -la "$runtime")"
[ ! -e "$socket_path" ] || fail "the killed game's socket is still there"
say "SIGKILL then a new start: the old socket removed, direct clients served"
moves=0
click_answered "after SIGKILL"
quit_game
[ -z "$(ls -A "$runtime")" ] || fail "the game left $(ls -A "$runtime") behind"

# --- Another user may not connect.
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null; then
  echo "a11y attack e2e: passed, but another user cannot be made here (not root): skipped that part"
  exit 77
fi
stranger=pmk$$
useradd --no-create-home --shell /usr/sbin/nologin "$stranger" || fail "useradd $stranger"
remove_stranger() { userdel "$stranger" 2>/dev/null; }
trap 'remove_stranger; e2e_cleanup' EXIT
chmod 755 "$work"
shared=$work/shared
mkdir -m 1777 "$shared"
for where in unset shared; do
  if [ "$where" = unset ]; then
    start_game env -u XDG_RUNTIME_DIR "$game"
  else
    start_game env XDG_RUNTIME_DIR="$shared" "$game"
  fi
  moves=0
  /usr/bin/python3 "$client" tree >/dev/null 2>"$work/client.err" || fail "XDG_RUNTIME_DIR $where: $(cat "$work/client.err")"
  own=$(ls -d /tmp/pellmark-a11y-*/pellmark-a11y-"$game_pid" 2>/dev/null | head -n1)
  [ -n "$own" ] || fail "XDG_RUNTIME_DIR $where: no socket in a private folder: $(ls -la /tmp | grep pellmark)"
  [ "$(stat -c %a "$(dirname "$own")")" = 700 ] || fail "the socket's folder is $(stat -c %a "$(dirname "$own")")"
  [ -z "$(ls -A "$shared")" ] || fail "the game put $(ls -A "$shared") in the shared folder"
  ! runuser -u "$stranger" -- python3 "$attacker" connect "$own" 2>"$work/stranger.err" \
    || fail "XDG_RUNTIME_DIR $where: another user connected to $own"
  say "XDG_RUNTIME_DIR $where: another user is refused ($(cat "$work/stranger.err"))"
  click_answered "XDG_RUNTIME_DIR $where"
  quit_game
  [ ! -e "$own" ] || fail "the socket $own was left behind"
done
echo "a11y attack e2e: passed"
