#!/usr/bin/env bash
# Pellmark beside the xcb floor on one private Xvfb, in alternating rounds: the time from exec to
# the first viewable window and the resident memory 2 s after it, at scale 1 and at 1.5
# (PELLMARK_SCALE=1.5; the floor at scale 1's size and at 1.5's); then Pellmark's idle CPU ticks
# at depths 16, 24 and 30, a move presented at depth 16 against depth 24, and a move at scale 1.5
# against scale 1 on the X server and headless (the in-process benchmark of
# bench/window_bench.cpp).
#
# Usage: bash bench/x11_compare.sh [ROUNDS]        (5 rounds unless told otherwise)
# Builds into build-bench/ (Release, PELLMARK_BENCH=ON; PELLMARK_BENCH_BUILD names another folder).
# Needs the build packages and libbenchmark-dev libx11-dev xvfb xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
source bench/lib.sh
bench_build
watch=$build/bench/window_watch
bench_init
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PELLMARK_SCALE GDK_SCALE PELLMARK_X11_PIXELS

start_xvfb 2560x1600x24
read -r _ pid win < <("$watch" --log "$work/pellmark.log" -- "$build/pellmark") ||
  { echo "FAIL: Pellmark showed no window" >&2; cat "$work/pellmark.log" >&2; exit 1; }
group=$pid
size=$(geometry "$win")
stop "$pid"
read -r _ pid win < <("$watch" --log "$work/pellmark.log" -- env PELLMARK_SCALE=1.5 "$build/pellmark") ||
  { echo "FAIL: Pellmark showed no window at 1.5" >&2; cat "$work/pellmark.log" >&2; exit 1; }
group=$pid
size15=$(geometry "$win")
stop "$pid"

# One start, after an untimed one (so both programs start with their files in the page cache);
# appends "milliseconds rss_kib" to the program's file.
measure() {
  local name=$1 ms pid win rss; shift
  if read -r ms pid win < <("$watch" --log "$work/$name.log" -- "$@"); then group=$pid; stop "$pid"; fi
  read -r ms pid win < <("$watch" --log "$work/$name.log" -- "$@") ||
    { echo "FAIL: $name showed no window" >&2; cat "$work/$name.log" >&2; exit 1; }
  group=$pid
  sleep 2
  rss=$(rss_kib "$pid")
  stop "$pid"
  echo "$ms $rss" >>"$work/$name.txt"
  printf 'round %d  %-9s  window %6s ms  rss %6s KiB\n' "$round" "$name" "$ms" "$rss"
}
echo "== $rounds rounds on $DISPLAY (2560x1600x24), alternating; the floor's window is Pellmark's $size (at 1.5: $size15)"
for ((round = 1; round <= rounds; round++)); do
  if ((round % 2)); then order=(pellmark floor pellmark15 floor15); else order=(floor15 pellmark15 floor pellmark); fi
  for name in "${order[@]}"; do
    case $name in
      pellmark) measure pellmark "$build/pellmark" ;;
      # The scale goes in through window_watch's environment, so that the timed exec is the
      # program's own and not env's before it.
      pellmark15) PELLMARK_SCALE=1.5 measure pellmark15 "$build/pellmark" ;;
      floor) measure floor "$build/bench/floor_xcb" "$size" ;;
      floor15) measure floor15 "$build/bench/floor_xcb" "$size15" ;;
    esac
  done
done

echo
echo "== idle: Pellmark's CPU ticks in 10 s at each depth"
idle=()
for depth in 16 24 30; do
  start_xvfb "1280x1024x$depth"
  read -r _ pid win < <("$watch" --log "$work/idle.log" -- "$build/pellmark") || { echo "FAIL: no window at depth $depth" >&2; exit 1; }
  group=$pid
  sleep 1
  t0=$(ticks "$pid"); sleep 10; t1=$(ticks "$pid")
  stop "$pid"
  idle+=("$((t1 - t0))")
  echo "depth $depth: $((t1 - t0)) ticks"
done

echo
echo "== a move, release to presented pixels, at depth 24 and 16"
bench_ms() {
  awk '$1 == "BM_Move_ReleaseToPresented/manual_time_median" {v = $2; u = $3} END {printf "%.4f", u == "ns" ? v / 1e6 : u == "us" ? v / 1e3 : u == "ms" ? v : -1}' "$1"
}
for depth in 24 16; do
  start_xvfb "1280x1024x$depth"
  (cd "$build/bench" && PELLMARK_BENCH_DISPLAY=x11 ./pellmark_bench --benchmark_filter=Move \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null) |
    tee "$work/move$depth.txt" | grep -E 'median|ERROR' || true
done
move24=$(bench_ms "$work/move24.txt")
move16=$(bench_ms "$work/move16.txt")

echo
echo "== a move at scale 1.5 against scale 1, on the X server (depth 24) and headless, side by side"
echo "   (three alternating rounds of each; the median of the three medians, so that a passing load"
echo "   weighs on both scales alike)"
start_xvfb "1280x1024x24"
for where in x11 memory; do
  for pass in 1 2 3; do
    if ((pass % 2)); then scales=(1 1.5); else scales=(1.5 1); fi
    for scale in "${scales[@]}"; do
      (cd "$build/bench" && PELLMARK_BENCH_DISPLAY=$where PELLMARK_SCALE=$scale ./pellmark_bench --benchmark_filter=Move \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null) |
        tee "$work/move-$where-$scale-$pass.txt" | sed "s/^/$where at $scale, round $pass: /" | grep -E 'median|ERROR' || true
      { bench_ms "$work/move-$where-$scale-$pass.txt"; echo; } >>"$work/move-$where-$scale.txt"
    done
  done
done
movex1=$(median move-x11-1 1) movex15=$(median move-x11-1.5 1)
movem1=$(median move-memory-1 1) movem15=$(median move-memory-1.5 1)

window=$(median pellmark 1) rss=$(median pellmark 2) floor_window=$(median floor 1) floor_rss=$(median floor 2)
echo
echo "== medians (ranges) over $rounds rounds"
printf '%-32s %-22s %-22s %s\n' "" Pellmark "xcb floor" ratio
printf '%-32s %-22s %-22s %s\n' "exec to first window (ms)" "$window ($(range pellmark 1))" "$floor_window ($(range floor 1))" "$(ratio "$window" "$floor_window")"
printf '%-32s %-22s %-22s %s\n' "resident memory after 2 s (KiB)" "$rss ($(range pellmark 2))" "$floor_rss ($(range floor 2))" "$(ratio "$rss" "$floor_rss")"
window15=$(median pellmark15 1) rss15=$(median pellmark15 2) floor15_window=$(median floor15 1) floor15_rss=$(median floor15 2)
printf '%-32s %-22s %-22s %s\n' "at 1.5: first window (ms)" "$window15 ($(range pellmark15 1))" "$floor_window (scale 1)" "$(ratio "$window15" "$floor_window")"
printf '%-32s %-22s %-22s %s\n' "at 1.5: resident memory (KiB)" "$rss15 ($(range pellmark15 2))" "$floor15_rss (floor at $size15)" "$(ratio "$rss15" "$floor15_rss")"
printf '%-32s %-22s %-22s %s\n' "floor at $size15" "" "$floor15_window ms, $floor15_rss KiB" ""
echo
echo "== targets"
echo "memory <= 1.15 x the floor: $(ratio "$rss" "$floor_rss") x  $(verdict "$rss <= 1.15 * $floor_rss")"
echo "first window <= 1.25 x the floor: $(ratio "$window" "$floor_window") x  $(verdict "$window <= 1.25 * $floor_window")"
echo "a move at depth 16 <= 2 x depth 24: $move16 ms against $move24 ms  $(verdict "$move16 > 0 && $move24 > 0 && $move16 <= 2 * $move24")"
echo "idle 0 CPU ticks at depths 16, 24, 30: ${idle[*]}  $(verdict "${idle[0]} + ${idle[1]} + ${idle[2]} == 0")"
echo "first window at 1.5 <= 1.25 x the floor's at scale 1: $(ratio "$window15" "$floor_window") x  $(verdict "$window15 <= 1.25 * $floor_window")"
echo "memory at 1.5 <= 1.15 x the floor at that size: $(ratio "$rss15" "$floor15_rss") x  $(verdict "$rss15 <= 1.15 * $floor15_rss")"
echo "a move at 1.5 <= 2 x at 1 on Xvfb: $movex15 ms against $movex1 ms  $(verdict "$movex15 > 0 && $movex1 > 0 && $movex15 <= 2 * $movex1")"
echo "a move at 1.5 <= 2 x at 1 headless: $movem15 ms against $movem1 ms  $(verdict "$movem15 > 0 && $movem1 > 0 && $movem15 <= 2 * $movem1")"
