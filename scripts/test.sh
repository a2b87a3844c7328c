#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit tests, the tests on
# the display in memory and the end-to-end tests (under private Xvfb servers, with and without
# a window manager), the same again built with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, a short run of each fuzz target, and the portable parts' tests on an emulated
# 32-bit big-endian PowerPC, the plain Release build (no warnings as errors) with GCC and clang,
# and the page build played in headless chromium.
#   --quick   one build and the unit and in-memory tests only: the loop while working on the code
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
jobs=$(nproc)

if [ "${1:-}" = --quick ]; then
  bash scripts/deps.sh "${BUILD_PACKAGES[@]}" libgtest-dev googletest
  cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_TESTS=ON -DPELLMARK_WERROR=ON
  cmake --build build-tests -j"$jobs"
  ctest --test-dir build-tests --output-on-failure -j"$jobs" -L 'unit|window'
  exit 0
fi

bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# Fonts installed together with others can be missing from fontconfig's cache afterwards, and the
# tests compare text drawn in DejaVu Sans: the cache is made anew.
fc-cache -f >/dev/null 2>&1 || true

echo "== tests"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_TESTS=ON -DPELLMARK_WERROR=ON
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"

echo "== tests under the sanitizers"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_TESTS=ON -DPELLMARK_SANITIZE=ON \
  -DPELLMARK_WERROR=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== fuzzing"
bash scripts/fuzz_check.sh build-fuzz

echo "== 32-bit big-endian PowerPC"
bash scripts/ppc_check.sh build-ppc

echo "== the plain Release build, as a packager types it, with GCC and clang"
bash scripts/release_check.sh build-release

echo "== the page build in headless chromium"
bash scripts/web.sh --test
