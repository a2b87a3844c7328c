#!/usr/bin/env bash
# Installs what is missing, builds the game (the preset play, into build/) and starts it; the
# arguments go to the game. --no-install first (or PELLMARK_NO_INSTALL=1) installs no packages.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --no-install ]; then
  export PELLMARK_NO_INSTALL=1
  shift
fi
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}"
cmake --preset play
cmake --build --preset play -j"$(nproc)"
exec ./build/pellmark "$@"
