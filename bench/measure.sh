#!/usr/bin/env bash
# Measures Pellmark as a whole under a private Xvfb beside a peer game from Debian
# (four-in-a-row) and two floor programs, runs the in-process benchmarks, and checks the targets.
#
# Usage: bash bench/measure.sh [ROUNDS]       (5 rounds unless told otherwise)
#
# Installs what it needs (through sudo when not root), builds into build-bench/ (Release; the
# environment variable PELLMARK_BENCH_BUILD names another folder) and packages that build with
# cpack. It runs the in-process benchmarks on the display in memory and on the X server, then
# in each round starts Pellmark, the peer, the xcb floor and the Xlib floor, one after the other
# (each round starting with the next of them), and takes for each:
#   - the time from exec to its first viewable top-level window, seen by bench/window_watch
#     (an X client woken by every map on the root and looking at least every millisecond);
#   - its resident memory (VmRSS) two seconds after that window appeared;
#   - its CPU ticks (utime + stime) and voluntary context switches (wake-ups, over all its
#     threads) during 10 seconds of idle; Pellmark with all three of its windows open (a won game
#     opens the result window, the About button the About window), the others with theirs.
# It prints medians and ranges, the installed size of each program's runtime dependencies, the
# ratio of Pellmark to the peer and to each floor for every figure, and each target met or missed.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
idle_seconds=10
rss_delay=2

# cpack finds the program's libraries' packages with dpkg-shlibdeps, which needs file and dpkg-dev.
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" libbenchmark-dev libx11-dev x11-utils xvfb xdotool four-in-a-row \
  file dpkg-dev

build=${PELLMARK_BENCH_BUILD:-$PWD/build-bench}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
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

# Pellmark's own Debian package, made from this build; its Depends come from dpkg-shlibdeps.
cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack could not package the build" >&2; exit 1; }
deb=$(ls "$work"/deb/pellmark_*.deb)

bench_args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2)
echo "== in-process benchmarks, headless (the display in memory)"
(cd "$build/bench" && PELLMARK_BENCH_DISPLAY=memory ./pellmark_bench "${bench_args[@]}" 2>/dev/null) |
  tee "$work/headless.txt"

echo
echo "== in-process benchmarks of a move and New Game at scale 2, headless"
(cd "$build/bench" && PELLMARK_BENCH_DISPLAY=memory PELLMARK_SCALE=2 ./pellmark_bench \
  --benchmark_filter='Move|NewGame' "${bench_args[@]}" 2>/dev/null) | tee "$work/headless2.txt"

# A private X server with no window manager; every program runs in the same environment,
# without the caller's session bus (so no running copy of a program takes over a start). Its
# screen has room for the main window at scale 2.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset >/dev/null 2>&1 3>"$work/displayfd" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/displayfd")"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PELLMARK_SCALE GDK_SCALE

echo
echo "== in-process benchmarks of a move and New Game on the X server (the X11 back end, MIT-SHM)"
(cd "$build/bench" && PELLMARK_BENCH_DISPLAY=x11 ./pellmark_bench --benchmark_filter='Move|NewGame' \
  "${bench_args[@]}" 2>/dev/null) | tee "$work/x11.txt"
echo
echo "== the same at scale 2 on the X server"
(cd "$build/bench" && PELLMARK_BENCH_DISPLAY=x11 PELLMARK_SCALE=2 ./pellmark_bench \
  --benchmark_filter='Move|NewGame' "${bench_args[@]}" 2>/dev/null) | tee "$work/x112.txt"

# CPU ticks (utime + stime) of the process, and voluntary context switches of all its threads.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# Pellmark's layout, as tests/e2e/lib.sh has it: cells of 32 pixels with 2 between, 8 pixels to
# the first one; the side column's buttons 21 pixels tall with 2 between, About the second from
# the bottom, 4 pixels above the window's edge.
cell_x() { echo $((8 + ($1 - 1) * 34 + 16)); }
cell_y() { echo $((8 + $1 * 34 + 16)); }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.05; }
shown() { xdotool search --all --pid "$1" --name "$2" >/dev/null 2>&1; }
wait_shown() {
  for _ in $(seq 100); do shown "$1" "$2" && return 0; sleep 0.02; done
  echo "FAIL: no window '$2'" >&2
  return 1
}
geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p'; }

# Opens Pellmark's other two windows: X wins along row 0 (O answers in row 1), then About.
open_all_windows() {
  local pid=$1 win=$2 size width height c
  for c in 1 2 3 4 5; do
    click "$win" "$(cell_x "$c")" "$(cell_y 0)"
    [ "$c" -lt 5 ] && click "$win" "$(cell_x "$c")" "$(cell_y 1)"
  done
  wait_shown "$pid" '^Game Completed$' || return 1
  size=$(geometry "$win")
  width=${size%x*} height=${size#*x}
  click "$win" $(((8 + 15 * 34 - 2 + 4 + 2 + width) / 2)) $((height - 4 - 21 - 2 - 11))
  wait_shown "$pid" '^About$'
}

# Ends a started program and the helpers in its process group, and waits until it is gone.
stop() {
  kill -- "-$1" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
  group=
}

# Pellmark's main window, once and untimed: the xcb floor opens a window of the same size.
read -r _ pid win < <("$watch" --log "$work/pellmark.log" -- "$build/pellmark") ||
  { echo "FAIL: Pellmark showed no window" >&2; cat "$work/pellmark.log" >&2; exit 1; }
group=$pid
main_size=$(geometry "$win")
stop "$pid"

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
  printf 'round %d  %-10s  window %7s ms  rss %7s KiB  idle %s ticks, %s wake-ups\n' \
    "$round" "$name" "$ms" "$rss" "$((t1 - t0))" "$((s1 - s0))"
}

programs=(pellmark peer floor_xcb floor_xlib)
declare -A command=(
  [pellmark]="$build/pellmark"
  [peer]="$peer"
  [floor_xcb]="$build/bench/floor_xcb $main_size"
  [floor_xlib]="$build/bench/floor_xlib"
)
echo
echo "== $rounds rounds under Xvfb ($DISPLAY), the four programs in turn, each round starting one further on"
echo "   (Pellmark's main window is $main_size; the xcb floor opens one of that size)"
for ((round = 1; round <= rounds; round++)); do
  for ((i = 0; i < ${#programs[@]}; i++)); do
    name=${programs[(i + round - 1) % ${#programs[@]}]}
    read -r -a argv <<<"${command[$name]}"
    measure "$name" "${argv[@]}"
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
# A Depends field as one line per dependency, its alternatives separated by |, without versions
# and architectures.
dependency_lines() {
  tr ',' '\n' | sed 's/([^)]*)//g; s/\[[^]]*\]//g; s/:[a-z0-9]*//g; s/ //g' | grep -v '^$' || true
}
depends_of() { dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$1" | head -n1 | dependency_lines; }
# The closure of the dependency lines on standard input: "KIB PACKAGE" per package into the
# file named, the total in KiB on standard output.
closure_kib() {
  local list=$1 line alternative choice name kib total=0
  local -A seen=()
  local queue=()
  while read -r line; do queue+=("$line"); done
  : >"$list"
  while [ ${#queue[@]} -gt 0 ]; do
    line=${queue[0]}
    queue=("${queue[@]:1}")
    name=
    for alternative in ${line//|/ }; do
      choice=$(resolve "$alternative")
      if [ -n "$choice" ]; then name=$choice; break; fi
    done
    [ -z "$name" ] || [ -n "${seen[$name]:-}" ] && continue
    seen[$name]=1
    kib=$(dpkg-query -W -f='${Installed-Size}\n' "$name" | head -n1)
    echo "$kib $name" >>"$list"
    total=$((total + kib))
    while read -r line; do queue+=("$line"); done < <(depends_of "$name")
  done
  echo "$total"
}
# What dpkg-shlibdeps makes of a program's libraries, as cpack asks it for Pellmark's package.
shlibs_depends() {
  local dir=$work/shlibs
  mkdir -p "$dir/debian"
  printf 'Source: floor\n\nPackage: floor\nArchitecture: any\n' >"$dir/debian/control"
  (cd "$dir" && dpkg-shlibdeps -O "$1" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
}
pellmark_depends=$(dpkg-deb -f "$deb" Depends)
pre_depends=$(dpkg-deb -f "$deb" Pre-Depends)
[ -z "$pre_depends" ] || pellmark_depends+=", $pre_depends"
declare -A depends=(
  [pellmark]=$pellmark_depends
  [peer]=four-in-a-row
  [floor_xcb]="$(shlibs_depends "$build/bench/floor_xcb"), fonts-dejavu-core"  # the font it reads, as Pellmark's
  [floor_xlib]=$(shlibs_depends "$build/bench/floor_xlib")
)
declare -A size=()
for name in "${programs[@]}"; do
  size[$name]=$(echo "${depends[$name]}" | dependency_lines | closure_kib "$work/$name.packages")
done
peer_own=$(dpkg-query -W -f='${Installed-Size}\n' four-in-a-row | head -n1)
size[peer]=$((size[peer] - peer_own))

echo
echo "== runtime dependencies (Depends and Pre-Depends followed through the installed packages)"
for name in "${programs[@]}"; do
  echo "$name: ${depends[$name]}"
  printf '   %s packages; largest:' "$(wc -l <"$work/$name.packages")"
  sort -rn "$work/$name.packages" | grep -v ' four-in-a-row$' | head -n6 |
    awk '{printf " %s %.1f MiB,", $2, $1 / 1024}' | sed 's/,$//'
  echo
done

# Median and range of one column (1 window, 2 rss, 3 ticks, 4 switches) of a program's rounds.
column() { awk -v c="$2" '{print $c}' "$work/$1.txt" | sort -g; }
median() { column "$1" "$2" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
range() { column "$1" "$2" | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo, hi}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b == 0) print (a == 0 ? "both 0" : "n/a"); else printf "%.2f", a / b}'; }
max_of() { column "$1" "$2" | tail -n1; }

echo
echo "== figures: median (range) over $rounds rounds"
printf '%-34s %-24s %-24s %-24s %-24s\n' "" Pellmark "four-in-a-row" "xcb floor" "Xlib floor"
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
row "idle wake-ups in ${idle_seconds} s" 4 %d 1
printf '%-34s' "runtime dependencies (MiB)"
for name in "${programs[@]}"; do printf ' %-24s' "$(awk -v v="${size[$name]}" 'BEGIN {printf "%.1f", v / 1024}')"; done
echo

echo
echo "== Pellmark against each (Pellmark's median / theirs; below 1 is better)"
printf '%-34s %-16s %-16s %-16s\n' "" "four-in-a-row" "xcb floor" "Xlib floor"
for spec in "exec to visible window:1" "resident memory:2" "idle CPU ticks:3" "idle wake-ups:4"; do
  label=${spec%%:*}; col=${spec##*:}
  line=$(printf '%-34s' "$label")
  for name in peer floor_xcb floor_xlib; do line+=$(printf ' %-16s' "$(ratio "$(median pellmark "$col")" "$(median "$name" "$col")")"); done
  echo "$line"
done
line=$(printf '%-34s' "runtime dependencies")
for name in peer floor_xcb floor_xlib; do line+=$(printf ' %-16s' "$(ratio "${size[pellmark]}" "${size[$name]}")"); done
echo "$line"

# The median of a benchmark in milliseconds (-1 when it did not run), and its presents per operation.
bench_ms() {
  awk -v n="$2/manual_time_median" '$1 == n {v = $2; u = $3} END {printf "%.3f", u == "ns" ? v / 1e6 : u == "us" ? v / 1e3 : u == "ms" ? v : u == "s" ? v * 1e3 : -1}' "$work/$1.txt"
}
bench_presents() { awk -v n="$2/manual_time_median" '$1 == n {sub(/.* presents=/, ""); p = $1} END {print p == "" ? -1 : p}' "$work/$1.txt"; }
# The presents that followed from what the display sent back after the step (an exposure).
bench_after() { awk -v n="$2/manual_time_median" '$1 == n {sub(/.*presents_after=/, ""); p = $1} END {print p == "" ? -1 : p}' "$work/$1.txt"; }
verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo MISSED; fi; }

window=$(median pellmark 1)
rss=$(median pellmark 2)
xcb_window=$(median floor_xcb 1)
xcb_rss=$(median floor_xcb 2)
peer_window=$(median peer 1)
deps_mib=$(awk -v v="${size[pellmark]}" 'BEGIN {printf "%.1f", v / 1024}')
presents=()
after=()
once=1
for file in headless x11 headless2 x112; do
  for b in BM_Move_ReleaseToPresented BM_NewGame_AfterWin BM_NewGame_MidGame; do
    p=$(bench_presents "$file" "$b")
    presents+=("$p")
    after+=("$(bench_after "$file" "$b")")
    [ "$p" = 1 ] || once=0
  done
done
move_headless=$(bench_ms headless BM_Move_ReleaseToPresented)
move_x11=$(bench_ms x11 BM_Move_ReleaseToPresented)
move_headless2=$(bench_ms headless2 BM_Move_ReleaseToPresented)
move_x112=$(bench_ms x112 BM_Move_ReleaseToPresented)
echo
echo "== targets"
printf '%-96s %s\n' \
  "first window <= 1.25 x the xcb floor's: $(ratio "$window" "$xcb_window") x ($window ms against $xcb_window ms)" \
  "$(verdict "$window <= 1.25 * $xcb_window")" \
  "first window <= 1/4 of four-in-a-row's: $(ratio "$window" "$peer_window") of it ($window ms against $peer_window ms)" \
  "$(verdict "$window <= $peer_window / 4")" \
  "resident memory <= 1.5 x the xcb floor's: $(ratio "$rss" "$xcb_rss") x ($rss KiB against $xcb_rss KiB)" \
  "$(verdict "$rss <= 1.5 * $xcb_rss")" \
  "runtime dependencies <= 25 MiB: $deps_mib MiB" \
  "$(verdict "${size[pellmark]} <= 25 * 1024")" \
  "idle: 0 CPU ticks and <= 2 wake-ups in ${idle_seconds} s: at most $(max_of pellmark 3) ticks and $(max_of pellmark 4) wake-ups in a round" \
  "$(verdict "$(max_of pellmark 3) == 0 && $(max_of pellmark 4) <= 2")" \
  "a move and New Game presented once: presents ${presents[*]} (move, after a win, mid-game; headless, X11; both at scale 2)" \
  "$(verdict "$once == 1")" \
  "   (then presented again for what the display sent back: ${after[*]})" "" \
  "a move < 1 ms from release to presented pixels: $move_headless ms headless, $move_x11 ms on Xvfb" \
  "$(verdict "$move_headless >= 0 && $move_x11 >= 0 && $move_headless < 1 && $move_x11 < 1")" \
  "at scale 2, a move < 1 ms: $move_headless2 ms headless, $move_x112 ms on Xvfb" \
  "$(verdict "$move_headless2 >= 0 && $move_x112 >= 0 && $move_headless2 < 1 && $move_x112 < 1")"
