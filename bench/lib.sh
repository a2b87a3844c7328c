#!/usr/bin/env bash
# What the bench scripts share: the Release build they measure, a private Xvfb, starting and
# stopping programs, reading their CPU and memory, and the figures' medians, ranges and ratios.
# Source it from the project's folder; bench_init sets up the work folder and the clean-up.

# Builds the benchmarks and the program into build-bench/ (Release, PELLMARK_BENCH=ON; the
# environment variable PELLMARK_BENCH_BUILD names another folder); sets build.
bench_build() {
  build=${PELLMARK_BENCH_BUILD:-$PWD/build-bench}
  cmake --preset bench -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
}

# A work folder, and a clean-up on exit that ends the measured program's process group (group)
# and the Xvfb (xvfb_pid) and removes the folder.
bench_init() {
  work=$(mktemp -d)
  xvfb_pid=
  group=
  trap bench_cleanup EXIT
}
bench_cleanup() {
  [ -n "$group" ] && kill -- "-$group" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}

# A private Xvfb with no window manager, screen WIDTHxHEIGHTxDEPTH, in place of the one started
# before; exports DISPLAY.
start_xvfb() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -f "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >/dev/null 2>&1 3>"$work/displayfd" &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/displayfd")"
}

# CPU ticks (utime + stime) of the process, voluntary context switches of all its threads, and
# its resident memory in KiB.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# Ends a started program and the helpers in its process group, and waits until it is gone.
stop() {
  kill -- "-$1" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
  group=
}
# An X window's size, WIDTHxHEIGHT.
geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p'; }

# The median and the range ("lo..hi") of one column of a program's rounds, $work/NAME.txt.
bench_column() { awk -v c="$2" '{print $c}' "$work/$1.txt" | sort -g; }
median() { bench_column "$1" "$2" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
range() { bench_column "$1" "$2" | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo ".." hi}'; }
# a / b to two decimals; "n/a" (or "both 0") where b is 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b == 0) print (a == 0 ? "both 0" : "n/a"); else printf "%.2f", a / b}'; }
# "met" where the awk condition holds, else "MISSED".
verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo MISSED; fi; }
