#!/usr/bin/env bash
# The build a packager or a newcomer tries first, exactly as they would type it (Release, tests on
# by default, no warnings as errors), in a fresh folder, with GCC and with clang (the presets
# release-gcc and release-clang). It must build, and print no warning: a warning there is one that
# every packager sees.
# Usage: scripts/release_check.sh [folder prefix]   (default: build-release, giving build-release-gcc
# and build-release-clang)
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-build-release}

for compiler in gcc clang; do
  cxx=g++
  [ "$compiler" = clang ] && cxx=clang++
  command -v "$cxx" >/dev/null || { echo "release_check: $cxx is missing" >&2; exit 1; }
  build=$prefix-$compiler
  rm -rf "$build"
  echo "-- plain Release build with $("$cxx" --version | head -1)"
  cmake --preset "release-$compiler" -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" >"$build.log" 2>&1 || { tail -50 "$build.log"; exit 1; }
  test -x "$build/pellmark"
  if grep -q 'warning:' "$build.log"; then
    grep -A3 'warning:' "$build.log" | head -n 60
    echo "release_check: the Release build with $compiler prints $(grep -c 'warning:' "$build.log") warnings ($build.log)" >&2
    exit 1
  fi
done
echo "release_check: the plain Release build works with GCC and clang, and prints no warning"
