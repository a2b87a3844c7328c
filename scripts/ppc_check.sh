#!/usr/bin/env bash
# Cross-builds the portable parts (rules, settings, icon reader, the accessibility setting's wire
# format reader, the X11 pixel formats) for 32-bit big-endian PowerPC and runs their tests under
# qemu-ppc, to catch byte-order, char-signedness and 32-bit faults.
# Needs the PowerPC cross compiler, qemu-user and GoogleTest's sources (see scripts/packages.sh).
# Usage: scripts/ppc_check.sh [build folder]   (default: build-ppc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-ppc}

for tool in powerpc-linux-gnu-g++ powerpc-linux-gnu-gcc qemu-ppc; do
  command -v "$tool" >/dev/null || { echo "ppc_check: $tool is missing" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "ppc_check: /usr/src/googletest is missing" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/powerpc-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_PORTABLE_ONLY=ON -DPELLMARK_TESTS=ON -DPELLMARK_WERROR=ON
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
