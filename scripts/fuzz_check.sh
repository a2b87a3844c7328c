#!/usr/bin/env bash
# The fuzzing check of the test run: builds the fuzz targets (into the build folder given,
# default build-fuzz) and runs each for 30 seconds on a fresh copy of its committed seeds.
# Prints the inputs each target ran; fails if any finds a crash, leak, timeout or OOM.
#   bash scripts/fuzz_check.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-fuzz}")
work="$build/check"
rm -rf "$work"
FUZZ_BUILD_DIR="$build" FUZZ_WORK_DIR="$work" bash scripts/fuzz.sh all 30
