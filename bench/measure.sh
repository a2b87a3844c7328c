#!/usr/bin/env bash
# Measures Pellmark as a whole under a private Xvfb beside a peer game from Debian
# (four-in-a-row) and two floor programs, and runs the in-process benchmarks.
#
# Usage: bash bench/measure.sh [ROUNDS]       (5 rounds unless told otherwise)
#
# Installs what it needs (through sudo when not root), builds into build-bench/ (Release; the
# environment variable PELLMARK_BENCH_BUILD names another folder), then
# in each round starts Pellmark, the peer, the SDL2 floor and the Xlib floor, one after the
# other (each round starting with the next of them), and takes for each:
#   - the time from exec to its first viewable top-level window, seen by bench/window_watch
#     (an X client woken by every map on the root and looking at least every millisecond);
#   - its resident memory (VmRSS) two seconds after that window appeared;
#   - its CPU ticks (utime + stime) and voluntary context switches (over all its threads)
#     during 10 seconds of idle; Pellmark with all three of its windows open (a won game
#     opens the result window, the About button the About window), the others with theirs.
# It prints medians and ranges, the installed size of each program's runtime dependencies, and
# the ratio of Pellmark to the peer and to each floor for every figure.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
idle_seconds=10
rss_delay=2

source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" libbenchmark-dev libx11-dev x11-utils xvfb xdotool four-in-a-row

build=${PELLMARK_BENCH_BUILD:-$PWD/build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLMARK_BENCH=ON -DPELLMARK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target pellmark pellmark_bench window_watch floor_sdl floor_xlib >/dev/null
watch=$build/bench/window_watch
peer=/usr/games/four-in-a-row

work=$(mktemp -d)
xvfb_pid=
group=
cleanup() {
  [ -n "$group" ] && kill -- "-$group" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== in-process benchmarks (headless: SDL's offscreen driver)"
(cd "$build/bench" && SDL_VIDEODRIVER=offscreen ./pellmark_bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null) | tee "$work/headless.txt"

# A private X server with no window manager; every program runs in the same environment,
# without the caller's session bus (so no running copy of a program takes over a start).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$work/displayfd" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/displayfd")"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export SDL_VIDEODRIVER=x11

echo
echo "== in-process benchmarks of a move and New Game on the X server (SDL's x11 driver)"
(cd "$build/bench" && ./pellmark_bench --benchmark_filter='Move|NewGame' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null) | tee "$work/x11.txt"

# CPU ticks (utime + stime) of the process, and voluntary context switches of all its threads.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# Pellmark's layout: cells of 32 pixels with 2 between, 8 pixels to the first one.
cell_x() { echo $((8 + ($1 - 1) * 34 + 16)); }
cell_y() { echo $((8 + $1 * 34 + 16)); }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.05; }
shown() { xdotool search --all --pid "$1" --name "$2" >/dev/null 2>&1; }
wait_shown() {
  for _ in $(seq 100); do shown "$1" "$2" && return 0; sleep 0.02; done
  echo "FAIL: no window '$2'" >&2
  return 1
}

# Opens Pellmark's other two windows: X wins along row 0 (O answers in row 1), then the About
# button, found by trying points upwards from just above Quit Program at the bottom of the side
# column (the points in between are labels and Reset Stats, which change nothing that matters).
open_all_windows() {
  local pid=$1 win=$2
  for c in 1 2 3 4 5; do
    click "$win" "$(cell_x "$c")" "$(cell_y 0)"
    [ "$c" -lt 5 ] && click "$win" "$(cell_x "$c")" "$(cell_y 1)"
  done
  wait_shown "$pid" '^Game Completed$'
  local geometry width height side_x y
  geometry=$(xdotool getwindowgeometry "$win")
  width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p')
  height=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p')
  side_x=$(( (8 + 15 * 34 - 2 + 4 + 2 + width) / 2 ))
  for ((y = height - 4 - 26; y > height / 2; y -= 3)); do
    click "$win" "$side_x" "$y"
    shown "$pid" '^About$' && return 0
  done
  echo "FAIL: the About button was not found" >&2
  return 1
}

# Ends a started program and the helpers in its process group, and waits until it is gone.
stop() {
  kill -- "-$1" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
  group=
}

# One start of one program; appends "startup_ms rss_kib idle_ticks idle_switches" to its file.
# The timed start follows an untimed one: every program then starts with its files in the page
# cache, which memory reclaim may have thinned during the idle phase before.
measure() {
  local name=$1; shift
  local ms pid win
  if read -r ms pid win < <("$watch" --log "$work/$name.log" -- "$@"); then
    group=$pid
    stop "$pid"
  fi
  if ! read -r ms pid win < <("$watch" --log "$work/$name.log" -- "$@"); then
    echo "FAIL: $name showed no window; its output:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  group=$pid
  sleep "$rss_delay"
  local rss
  rss=$(rss_kib "$pid")
  if [ "$name" = pellmark ]; then open_all_windows "$pid" "$win" || exit 1; fi
  sleep 1  # let the clicks' redraws and the new windows settle
  local t0 s0 t1 s1
  t0=$(ticks "$pid"); s0=$(switches "$pid")
  sleep "$idle_seconds"
  t1=$(ticks "$pid"); s1=$(switches "$pid")
  stop "$pid"
  echo "$ms $rss $((t1 - t0)) $((s1 - s0))" >>"$work/$name.txt"
  printf 'round %d  %-10s  window %7s ms  rss %7s KiB  idle %s ticks, %s switches\n' \
    "$round" "$name" "$ms" "$rss" "$((t1 - t0))" "$((s1 - s0))"
}

programs=(pellmark peer floor_sdl floor_xlib)
declare -A command=(
  [pellmark]="$build/pellmark"
  [peer]="$peer"
  [floor_sdl]="$build/bench/floor_sdl"
  [floor_xlib]="$build/bench/floor_xlib"
)
echo
echo "== $rounds rounds under Xvfb ($DISPLAY), the four programs in turn, each round starting one further on"
for ((round = 1; round <= rounds; round++)); do
  for ((i = 0; i < ${#programs[@]}; i++)); do
    name=${programs[(i + round - 1) % ${#programs[@]}]}
    measure "$name" "${command[$name]}"
  done
done

# Installed size of the packages a program needs at run time: its Depends and Pre-Depends,
# followed through the installed packages (the first installed choice of an alternative, a
# virtual package through its installed provider), each package counted once.
declare -A provider=()
while read -r package provides; do
  for virtual in ${provides//,/ }; do
    [[ $virtual == \(* || $virtual == *\) ]] && continue
    [ -z "${provider[$virtual]:-}" ] && provider[$virtual]=$package
  done
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' | awk '$1 == "ii" {$1 = ""; print}')
installed() { dpkg-query -W -f='${db:Status-Abbrev}\n' "$1" 2>/dev/null | grep -q '^ii'; }
resolve() { if installed "$1"; then echo "$1"; else echo "${provider[$1]:-}"; fi; }
# One line per dependency, its alternatives separated by |, without versions and architectures.
depends_of() {
  dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$1" | head -n1 | tr ',' '\n' |
    sed 's/([^)]*)//g; s/\[[^]]*\]//g; s/:[a-z0-9]*//g; s/ //g' | grep -v '^$' || true
}
closure_kib() {
  local -A seen=()
  local queue=("$@") total=0 name line choice alternative
  while [ ${#queue[@]} -gt 0 ]; do
    name=$(resolve "${queue[0]}")
    queue=("${queue[@]:1}")
    [ -z "$name" ] || [ -n "${seen[$name]:-}" ] && continue
    seen[$name]=1
    total=$((total + $(dpkg-query -W -f='${Installed-Size}\n' "$name" | head -n1)))
    while read -r line; do
      for alternative in ${line//|/ }; do
        choice=$(resolve "$alternative")
        if [ -n "$choice" ]; then queue+=("$choice"); break; fi
      done
    done < <(depends_of "$name")
  done
  echo "$total"
}
pellmark_depends=$(sed -n '/CPACK_DEBIAN_PACKAGE_DEPENDS/,/)/p' cmake/install.cmake | tr -d '\n' | sed 's/.*"\(.*\)".*/\1/')
declare -A size=(
  [pellmark]=$(closure_kib ${pellmark_depends//,/ })
  [peer]=$(closure_kib four-in-a-row)
  [floor_sdl]=$(closure_kib libsdl2-2.0-0)
  [floor_xlib]=$(closure_kib libx11-6)
)
peer_own=$(dpkg-query -W -f='${Installed-Size}\n' four-in-a-row | head -n1)
size[peer]=$((size[peer] - peer_own))

# Median and range of one column (1 window, 2 rss, 3 ticks, 4 switches) of a program's rounds.
column() { awk -v c="$2" '{print $c}' "$work/$1.txt" | sort -g; }
median() { column "$1" "$2" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
range() { column "$1" "$2" | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo, hi}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b == 0) print (a == 0 ? "both 0" : "n/a"); else printf "%.2f", a / b}'; }

echo
echo "== figures: median (range) over $rounds rounds"
printf '%-34s %-24s %-24s %-24s %-24s\n' "" Pellmark "four-in-a-row" "SDL2 floor" "Xlib floor"
row() {
  local label=$1 col=$2 format=$3 divisor=$4 line
  line=$(printf '%-34s' "$label")
  for name in "${programs[@]}"; do
    line+=$(printf ' %-24s' "$(awk -v m="$(median "$name" "$col")" -v r="$(range "$name" "$col")" \
      -v f="$format" -v d="$divisor" 'BEGIN {split(r, b, " "); printf f " (" f ".." f ")", m / d, b[1] / d, b[2] / d}')")
  done
  echo "$line"
}
row "exec to visible window (ms)" 1 %.1f 1
row "resident memory after 2 s (MiB)" 2 %.1f 1024
row "idle CPU ticks in ${idle_seconds} s" 3 %d 1
row "idle voluntary switches in ${idle_seconds} s" 4 %d 1
printf '%-34s' "runtime dependencies (MiB)"
for name in "${programs[@]}"; do printf ' %-24s' "$(awk -v v="${size[$name]}" 'BEGIN {printf "%.1f", v / 1024}')"; done
echo

echo
echo "== Pellmark against each (Pellmark's median / theirs; below 1 is better)"
printf '%-34s %-16s %-16s %-16s\n' "" "four-in-a-row" "SDL2 floor" "Xlib floor"
for spec in "exec to visible window:1" "resident memory:2" "idle CPU ticks:3" "idle voluntary switches:4"; do
  label=${spec%%:*}; col=${spec##*:}
  line=$(printf '%-34s' "$label")
  for name in peer floor_sdl floor_xlib; do line+=$(printf ' %-16s' "$(ratio "$(median pellmark "$col")" "$(median "$name" "$col")")"); done
  echo "$line"
done
line=$(printf '%-34s' "runtime dependencies")
for name in peer floor_sdl floor_xlib; do line+=$(printf ' %-16s' "$(ratio "${size[pellmark]}" "${size[$name]}")"); done
echo "$line"

# The median of a benchmark in milliseconds, and its presents per operation.
bench_ms() {
  awk -v n="$2_median" '$1 == n {v = $2; u = $3} END {printf "%.3f", u == "ns" ? v / 1e6 : u == "us" ? v / 1e3 : u == "ms" ? v : u == "s" ? v * 1e3 : -1}' "$work/$1.txt"
}
bench_presents() { awk -v n="$2_median" '$1 == n {sub(/.*presents=/, ""); print $1}' "$work/$1.txt"; }
verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo MISSED; fi; }
max_of() { column "$1" "$2" | tail -n1; }

window=$(median pellmark 1)
rss=$(median pellmark 2)
move=$(bench_ms headless BM_Move_ReleaseToPresented/manual_time)
after_win=$(bench_ms headless BM_NewGame_AfterWin/manual_time)
mid_game=$(bench_ms headless BM_NewGame_MidGame/manual_time)
echo
echo "== targets"
printf '%-80s %s\n' \
  "window <= 1/4 of four-in-a-row's ($window ms against $(median peer 1) ms)" \
  "$(verdict "$window <= $(median peer 1) / 4")" \
  "window <= 1.5 x the SDL2 floor's ($window ms against $(median floor_sdl 1) ms)" \
  "$(verdict "$window <= 1.5 * $(median floor_sdl 1)")" \
  "memory <= 1/4 of four-in-a-row's ($rss KiB against $(median peer 2) KiB)" \
  "$(verdict "$rss <= $(median peer 2) / 4")" \
  "idle: 0 CPU ticks in ${idle_seconds} s (at most $(max_of pellmark 3) in any round)" \
  "$(verdict "$(max_of pellmark 3) == 0")" \
  "idle: <= 2 voluntary switches in ${idle_seconds} s (at most $(max_of pellmark 4))" \
  "$(verdict "$(max_of pellmark 4) <= 2")" \
  "a move, release to presented, < 1 ms ($move ms headless)" \
  "$(verdict "$move >= 0 && $move < 1 && $(bench_presents headless BM_Move_ReleaseToPresented/manual_time) == 1")" \
  "New Game < 5 ms, presented once ($after_win ms after a win, $mid_game ms mid-game)" \
  "$(verdict "$after_win >= 0 && $mid_game >= 0 && $after_win < 5 && $mid_game < 5 && $(bench_presents headless BM_NewGame_AfterWin/manual_time) == 1 && $(bench_presents headless BM_NewGame_MidGame/manual_time) == 1")"
