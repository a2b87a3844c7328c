#!/usr/bin/env bash
# Installs what is missing, checks the C and C++ files' format, builds everything and runs every
# test: the unit tests, the tests on the display in memory and the end-to-end tests (under
# private Xvfb servers, with and without a window manager, side by side), the same again built
# with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, a short run of each fuzz
# target, the portable parts' tests on an emulated 32-bit big-endian PowerPC, the plain Release
# build with tests on, with GCC and clang, which must print no warning, and the page build played
# in headless chromium. Every build goes through a preset of CMakePresets.json, with as many jobs
# as there are cores.
#   --quick       the format check, one build, and the unit and in-memory tests only: the loop
#                 while working on the code
#   --no-install  install no Debian packages, for those who install them themselves (the same as
#                 PELLMARK_NO_INSTALL=1 in the environment); missing ones are named
set -euo pipefail
cd "$(dirname "$0")/.."
quick=no
for argument in "$@"; do
  case "$argument" in
    --quick) quick=yes ;;
    --no-install) export PELLMARK_NO_INSTALL=1 ;;
    *) echo "usage: $0 [--quick] [--no-install]" >&2; exit 2 ;;
  esac
done
source scripts/packages.sh
jobs=$(nproc)

if [ "$quick" = yes ]; then
  bash scripts/deps.sh "${BUILD_PACKAGES[@]}" libgtest-dev googletest clang-format
  bash scripts/format.sh --check
  cmake --preset dev
  cmake --build --preset dev -j"$jobs"
  ctest --preset quick -j"$jobs"
  exit 0
fi

bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# Fonts installed together with others can be missing from fontconfig's cache afterwards, and the
# tests compare text drawn in DejaVu Sans: the cache is made anew.
fc-cache -f >/dev/null 2>&1 || true

echo "== the C and C++ files against .clang-format"
bash scripts/format.sh --check

echo "== tests"
cmake --preset dev
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

echo "== tests under the sanitizers"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== fuzzing"
bash scripts/fuzz_check.sh build-fuzz

echo "== 32-bit big-endian PowerPC"
bash scripts/ppc_check.sh build-ppc

echo "== the plain Release build with tests on, as a packager types it, with GCC and clang: no warnings"
bash scripts/release_check.sh

echo "== the page build in headless chromium"
bash scripts/web.sh --test
