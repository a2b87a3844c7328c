#!/usr/bin/env bash
# Cross-builds the portable parts (rules, settings, icon reader, the accessibility setting's wire
# format reader, the X11 pixel formats) for 32-bit big-endian PowerPC and runs their tests under
# qemu-ppc, to catch byte-order, char-signedness and 32-bit faults.
# Needs the PowerPC cross compiler, qemu-user and GoogleTest's sources (see scripts/packages.sh).
# Built through the preset powerpc. Usage: scripts/ppc_check.sh [build folder]   (default: build-ppc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-ppc}

for tool in powerpc-linux-gnu-g++ powerpc-linux-gnu-gcc qemu-ppc; do
  command -v "$tool" >/dev/null || { echo "ppc_check: $tool is missing" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "ppc_check: /usr/src/googletest is missing" >&2; exit 1; }

cmake --preset powerpc -B "$build"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
