#!/usr/bin/env bash
# The Debian package: built with cpack, it declares its runtime dependencies, holds the
# desktop layout, and the program it holds runs from the unpacked tree.
# Usage: package_e2e.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pellmark_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for package in libxcb1 libxcb-shm0 libfreetype6 libgif7 libfontconfig1 fonts-dejavu-core; do
  [[ ", $depends," =~ ,\ $package[\ ,] ]] || fail "Depends lacks $package: $depends"
done
[[ "$depends" != *sdl* ]] || fail "Depends still names SDL: $depends"

dpkg-deb -x "$deb" "$work/root"
for f in usr/lib/pellmark/pellmark usr/lib/pellmark/pellmark.info usr/lib/pellmark/gfx/0.gif \
         usr/share/applications/pellmark.desktop usr/share/icons/hicolor/scalable/apps/pellmark.svg; do
  [ -e "$work/root/$f" ] || fail "$f is not in the package"
done
[ "$(readlink "$work/root/usr/bin/pellmark")" = ../lib/pellmark/pellmark ] || fail "usr/bin/pellmark is not a relative link"
grep -q '^Exec=env PELLMARK_WORKBENCH=1 /usr/bin/pellmark %F$' "$work/root/usr/share/applications/pellmark.desktop" \
  || fail "the menu entry does not start /usr/bin/pellmark as a desktop start"
desktop-file-validate "$work/root/usr/share/applications/pellmark.desktop" || fail "menu entry is not valid"

status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/pellmark" </dev/null) || status=$?
[ "$status" -eq 20 ] && [ "$out" = "couldnt open window!" ] || fail "packaged program: status $status, '$out'"
echo "package e2e: passed"
