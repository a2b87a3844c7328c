#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (clang, AddressSanitizer, UBSan):
#
#   bash scripts/fuzz.sh [TARGET|all] [SECONDS]     run one target or all of them, side by side
#                                                    as cores allow, SECONDS each (default 60;
#                                                    0: until Ctrl-C)
#   bash scripts/fuzz.sh corpus                      write the committed seeds anew
#
# Targets: fuzz_icon (icon files of the three forms, GetDiskObject and FindToolType),
# fuzz_picture (GIF files, loadGifFile), fuzz_tooltypes (tool type lines applied to the
# settings by readIconToolTypes), fuzz_bus_wire (the accessibility setting's messages read by
# hand, bus_wire) and fuzz_dbus_reader (messages libdbus built from fuzzed arguments, read by
# MessageReader). The fuzz project in tests/fuzz/ is configured and built
# with clang into build-fuzz/ (or $FUZZ_BUILD_DIR) through the preset fuzz. Each target works on its own corpus in
# $FUZZ_WORK_DIR/corpus/TARGET (default build-fuzz/work), which starts from the seeds in
# tests/fuzz/corpus/TARGET and keeps growing from run to run; the committed seeds are never
# written to. A crash, leak, timeout or running out of memory stops that target, leaves the
# input in $FUZZ_WORK_DIR/artifacts/, and makes the script exit with status 1 at the end.
# Replay an input with: build-fuzz/TARGET FILE. Missing Debian packages are installed first,
# unless PELLMARK_NO_INSTALL=1.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

targets=(fuzz_icon fuzz_picture fuzz_tooltypes fuzz_bus_wire fuzz_dbus_reader)
target=${1:-all}
seconds=${2:-60}
build=$(realpath -m "${FUZZ_BUILD_DIR:-$repo/build-fuzz}")
work=$(realpath -m "${FUZZ_WORK_DIR:-$build/work}")

# Input size bounds: icons a little over the 1 MiB that the reader refuses, pictures and
# tool type lists small enough to keep runs fast. Memory stays well inside the limits: the
# largest picture allowed, 4096 x 4096, takes 64 MiB.
declare -A max_len=([fuzz_icon]=1049600 [fuzz_picture]=65536 [fuzz_tooltypes]=8192 [fuzz_bus_wire]=16384
                   [fuzz_dbus_reader]=4096)
common_options=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1)

case "$target" in
  all|corpus) ;;
  fuzz_icon|fuzz_picture|fuzz_tooltypes|fuzz_bus_wire|fuzz_dbus_reader) targets=("$target") ;;
  *) echo "usage: $0 [fuzz_icon|fuzz_picture|fuzz_tooltypes|fuzz_bus_wire|fuzz_dbus_reader|all] [seconds] | $0 corpus" >&2; exit 2 ;;
esac
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "$0: seconds must be a whole number, not '$seconds'" >&2
  exit 2
fi

bash scripts/deps.sh cmake clang libclang-rt-14-dev libgif-dev libdbus-1-dev pkg-config

# Quiet unless something goes wrong; then the whole output is shown.
mkdir -p "$work"
quietly() {
  if ! "$@" >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "$0: failed: $*" >&2
    exit 1
  fi
}
quietly cmake --preset fuzz -B "$build"
quietly cmake --build "$build" -j"$(nproc)"

if [ "$target" = corpus ]; then
  "$build/make_corpus" tests/fuzz/corpus
  exit 0
fi

# The targets run side by side, as many at once as there are cores (FUZZ_JOBS says otherwise), so
# that each has a core to itself for its whole time; each leaves its exit status beside its log.
jobs=${FUZZ_JOBS:-$(nproc)}
fuzz_one() {  # target
  local name=$1 status=0
  # The private folders the targets write their inputs into go below the work folder.
  TMPDIR="$work" "$build/$name" "${common_options[@]}" -max_len="${max_len[$name]}" \
      -max_total_time="$seconds" -dict="tests/fuzz/$name.dict" \
      -artifact_prefix="$work/artifacts/$name-" "$work/corpus/$name" >"$work/$name.log" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
}
running=0
for name in "${targets[@]}"; do
  corpus="$work/corpus/$name"
  mkdir -p "$corpus" "$work/artifacts"
  rm -f "$work/$name.status"
  for seed in tests/fuzz/corpus/"$name"/*; do
    [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus/"
  done
  echo "== $name: fuzzing for ${seconds}s on $corpus (log: $work/$name.log)"
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=()
for name in "${targets[@]}"; do
  log="$work/$name.log"
  status=$(cat "$work/$name.status" 2>/dev/null || echo "?")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "   $name: ${runs:-?} inputs run, exit status $status"
  if [ "$status" != 0 ]; then
    failed+=("$name")
    grep -E '^(==[0-9]+== ?ERROR|SUMMARY|fuzz check failed|ALARM|.*out-of-memory|.*Test unit written)' "$log" \
        | sed 's/^/   /' | head -n 20 || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $work/artifacts/)" >&2
  exit 1
fi
echo "fuzzing found nothing"
