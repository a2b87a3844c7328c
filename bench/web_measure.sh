#!/usr/bin/env bash
# Builds the site and the floor page, and measures both in headless chromium (bench/web_measure.mjs):
# sizes, first board beside the floor on a desktop and a phone view, on a CPU slowed 6x, and a
# click at the fitted scale on a 4K screen.
# Usage: bash bench/web_measure.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build-only
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
mkdir -p build-web/floor
emcc -O2 -sENVIRONMENT=web bench/floor_page.c -o build-web/floor/floor.js
cp bench/floor_page.html build-web/floor/floor.html
[ -d build-web/node/node_modules/puppeteer-core ] || bash scripts/web.sh --test
node bench/web_measure.mjs build-web/site build-web/floor build-web/node "${1:-7}"
