#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit, headless and
# end-to-end tests (the latter under a private Xvfb server), the same again built with
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, a short run of each fuzz
# target, and the portable parts' tests on an emulated 32-bit big-endian PowerPC.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

echo "== tests"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_TESTS=ON
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"

echo "== tests under the sanitizers"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_TESTS=ON -DPELLMARK_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== fuzzing"
bash scripts/fuzz_check.sh build-fuzz

echo "== 32-bit big-endian PowerPC"
bash scripts/ppc_check.sh build-ppc
