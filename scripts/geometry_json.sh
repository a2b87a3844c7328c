#!/usr/bin/env bash
# Writes the main window's layout in points (scale 1) as JSON into the named file, from the
# game's own layout code: tools/pellmark_geometry, built for this machine, run with the tests'
# pinned fonts (DejaVu Sans alone, the font the page asks the browser for).
#   PELLMARK_NATIVE_BUILD  the build folder to use (configured with the tests on); build-web/native
#                          unless told otherwise
# Usage: bash scripts/geometry_json.sh OUT.json
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" libgtest-dev googletest
native=${PELLMARK_NATIVE_BUILD:-build-web/native}
# The tests' configuration writes the pinned fonts' fontconfig file; only the tool is built.
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DPELLMARK_TESTS=ON >/dev/null
cmake --build "$native" --target pellmark_geometry -j"$(nproc)" >/dev/null
mkdir -p "$(dirname "$out")"
FONTCONFIG_FILE=$(cd "$native" && pwd)/tests/fonts/fonts.conf "$native/tools/pellmark_geometry" --json >"$out.part"
mv "$out.part" "$out"
