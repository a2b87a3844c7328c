#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ (static files only) and serves it at
# http://127.0.0.1:8080/.
#   --build-only   build the site and stop
#   --test         build the site and play it in chromium: headless (tests/web/*_test.mjs, among them
#                  page_a11y_test.mjs as a screen reader plays it), and on Xvfb read through AT-SPI (page_atspi.sh)
#   --no-install   install no Debian packages (the same as PELLMARK_NO_INSTALL=1); may come
#                  before or after the others
# The build is the preset web, configured through emcmake, with as many jobs as there are cores
# (PELLMARK_JOBS=N sets another number).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
for argument in "$@"; do
  case "$argument" in
    --build-only|--test) mode=$argument ;;
    --no-install) export PELLMARK_NO_INSTALL=1 ;;
    *) echo "usage: $0 [--build-only|--test] [--no-install]" >&2; exit 2 ;;
  esac
done
source scripts/packages.sh
bash scripts/deps.sh "${WEB_PACKAGES[@]}"
build=build-web

# Debian's emcc runs its optimiser under node with Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# giflib from Debian's source package, fetched through a private copy of the system's own
# package sources with their source archives switched on, so that the system's apt
# configuration is left as it is; Debian's patches applied in their order.
giflib_version=5.2.1
giflib=$build/giflib-$giflib_version
if [ ! -f "$giflib/dgif_lib.c" ]; then
  apt_dir=$PWD/$build/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source" "$apt_dir/parts"
  # One-line sources and deb822 stanzas alike: every binary archive the system uses, as a source
  # archive too.
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list 2>/dev/null > "$apt_dir/sources.list" || true
  for sources in /etc/apt/sources.list.d/*.list; do
    [ -f "$sources" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$sources" >> "$apt_dir/sources.list"
  done
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/parts/$(basename "$sources")"
  done
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  (cd "$apt_dir/source" && apt-get "${apt_options[@]}" source --download-only -qq giflib)
  rm -rf "$giflib" && mkdir -p "$giflib"
  tar -xzf "$apt_dir"/source/giflib_${giflib_version}.orig.tar.gz -C "$build"
  tar -xJf "$apt_dir"/source/giflib_${giflib_version}-*.debian.tar.xz -C "$giflib"
  while read -r patch; do
    case "$patch" in ''|'#'*) continue ;; esac
    patch -d "$giflib" -p1 -s < "$giflib/debian/patches/$patch"
  done < "$giflib/debian/patches/series"
fi

emcmake cmake --preset web > /dev/null
cmake --build --preset web -j"${PELLMARK_JOBS:-$(nproc)}"
echo "The site is in $build/site/"

[ "$mode" = --build-only ] && exit 0
if [ "$mode" = --test ]; then
  bash scripts/deps.sh "${WEB_TEST_PACKAGES[@]}"
  command -v npm >/dev/null || bash scripts/deps.sh npm
  # puppeteer-core from npm, at the version tests/web/package.json names; no browser download.
  mkdir -p "$build/node"
  cp tests/web/package.json "$build/node/package.json"
  if ! cmp -s tests/web/package.json "$build/node/installed.json"; then
    (cd "$build/node" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error)
    cp tests/web/package.json "$build/node/installed.json"
  fi
  # The main window's layout in points, from the game's own layout code (tools/pellmark_geometry).
  bash scripts/geometry_json.sh "$build/geometry.json"
  export PELLMARK_GEOMETRY=$PWD/$build/geometry.json
  # Each suite in a browser of its own; all run, and any failure fails the whole.
  status=0
  for suite in page install fit page_a11y; do
    node "tests/web/${suite}_test.mjs" "$build/site" "$build/node" || status=1
  done
  # And through the desktop's accessibility bus, as a screen reader's library reads chromium.
  bash tests/web/page_atspi.sh "$build/site" || status=1
  exit $status
fi
echo "Serving it at http://127.0.0.1:8080/ (Ctrl-C stops)"
exec python3 -m http.server 8080 --bind 127.0.0.1 --directory "$build/site"
