#!/usr/bin/env bash
# The build a packager or a newcomer tries first, exactly as they would type it (Release, tests on
# by default, no warnings as errors), in a fresh folder, with GCC and with clang.
# Usage: scripts/release_check.sh [folder prefix]   (default: build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-build-release}

for compilers in "gcc g++" "clang clang++"; do
  read -r cc cxx <<<"$compilers"
  command -v "$cxx" >/dev/null || { echo "release_check: $cxx is missing" >&2; exit 1; }
  build=$prefix-$cc
  rm -rf "$build"
  echo "-- plain Release build with $("$cxx" --version | head -1)"
  CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" >"$build.log" 2>&1 || { tail -50 "$build.log"; exit 1; }
  test -x "$build/pellmark"
done
echo "release_check: the plain Release build works with GCC and clang"
