#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the end-to-end runs included.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_TESTS=ON
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"
