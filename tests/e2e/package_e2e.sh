#!/usr/bin/env bash
# The Debian package: clean for lintian, in Debian's layout for games; it installs, plays and purges.
# Built with cpack from the build folder; installed with apt-get, its menu entry must make a desktop
# start that reads the shipped icon, and removal must leave none of its files behind.
# Usage: package_e2e.sh BUILD_DIR
# Needs lintian, appstream, man-db and desktop-file-utils; the install part runs as root only.
source "$(dirname "$0")/lib.sh"
e2e_init
build=$(cd "$1" && pwd)
geometry_tool=$build/tools/pellmark_geometry  # the layout the clicks follow

installed=no
program_dir=/usr/lib/games/pellmark
# On any exit: the game ended first, then the package taken off again if this run installed it.
package_cleanup() {
  set +e
  [ -n "${game_pid:-}" ] && kill -9 "$game_pid" 2>/dev/null
  [ -f "$work/info.orig" ] && [ -d "$program_dir" ] && cp "$work/info.orig" "$program_dir/pellmark.info"
  [ "$installed" = yes ] && apt-get remove --purge -y pellmark >/dev/null 2>&1
  e2e_cleanup
}
trap package_cleanup EXIT

need_tools lintian appstreamcli man desktop-file-validate

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pellmark_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for package in libxcb1 libxcb-shm0 libxcb-randr0 libwayland-client0 libwayland-cursor0 libfreetype6 libgif7 \
  libfontconfig1 fonts-dejavu-core; do
  [[ ", $depends," =~ ,\ $package[\ ,] ]] || fail "Depends lacks $package: $depends"
done
[[ "$depends" != *sdl* ]] || fail "Depends still names SDL: $depends"

# Errors and warnings fail; info and pedantic notes may stay.
say "lintian"
lintian "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^[EW]: ' "$work/lintian.log" || fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
for f in usr/games/pellmark $program_dir/pellmark $program_dir/pellmark.info $program_dir/gfx/0.gif \
         $program_dir/gfx/1.gif $program_dir/gfx/2.gif $program_dir/desktop-start \
         usr/share/applications/pellmark.desktop usr/share/icons/hicolor/scalable/apps/pellmark.svg \
         usr/share/icons/hicolor/48x48/apps/pellmark.png usr/share/man/man6/pellmark.6.gz \
         usr/share/doc/pellmark/copyright usr/share/doc/pellmark/changelog.gz \
         usr/share/metainfo/io.github.pellmark.pellmark.metainfo.xml; do
  [ -e "$root/${f#/}" ] || fail "$f is not in the package"
done
for f in usr/bin usr/lib/pellmark; do
  [ ! -e "$root/$f" ] || fail "the package still holds $f"
done
[ "$(readlink "$root/usr/games/pellmark")" = ../lib/games/pellmark/pellmark ] \
  || fail "usr/games/pellmark is not a relative link to the program"
# The package strips the program; the version string must survive that.
strings "$root$program_dir/pellmark" >"$work/strings"
grep -qxF '$VER: pellmark 1.1 [OS4/PPC]' "$work/strings" || fail "the packaged program lost its version"

entry=$root/usr/share/applications/pellmark.desktop
for line in "Exec=$program_dir/desktop-start %F" "TryExec=$program_dir/desktop-start" \
            "StartupWMClass=Pellmark" "Categories=Game;BoardGame;"; do
  grep -qxF "$line" "$entry" || fail "the menu entry lacks '$line'"
done
desktop-file-validate "$entry" || fail "menu entry is not valid"
grep -qxF "PELLMARK_WORKBENCH=1 exec '$program_dir/pellmark' \"\$@\"" "$root$program_dir/desktop-start" \
  || fail "the launcher does not start the installed program as a desktop start"

# The metadata, and that its launchable names the menu entry in the package.
say "appstreamcli"
appstreamcli validate-tree --no-net "$root" || fail "the AppStream metadata is not valid"

say "manual page"
page=$root/usr/share/man/man6/pellmark.6.gz
man_out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/man.txt") \
  || fail "the manual page does not render"
[ -z "$man_out" ] || fail "the manual page renders with warnings: $man_out"
grep -q HOWMANYTOWIN "$work/man.txt" || fail "the manual page renders empty"

status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/pellmark" </dev/null 2>"$work/err") || status=$?
[ "$status" -eq 20 ] && [ "$out" = "couldnt open window!" ] || fail "packaged program: status $status, '$out'"

# --- Installed with apt-get, started from its menu entry, removed again ------------------------
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  # Only the package itself was checked: the run counts as skipped, not passed.
  echo "package e2e: skipped: installing the package needs root and apt-get"
  exit 77
fi
if dpkg-query -W -f '${Status}' pellmark 2>/dev/null | grep -q installed; then
  echo "package e2e: skipped: pellmark is already installed here, and this test would remove it"
  exit 77
fi

say "apt-get install"
installed=yes
apt-get -o DPkg::Lock::Timeout=120 install -y "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
dpkg -L pellmark >"$work/files"
[ -x /usr/games/pellmark ] || fail "/usr/games/pellmark does not lead to the program"

# The menu entry's command, started from elsewhere, must read the shipped icon in the program's
# folder: with HOWMANYTOWIN=3 there, three X in a row win.
cp "$program_dir/pellmark.info" "$work/info.orig"
cp -r "$program_dir/gfx" "$work/gfx.good"
printf 'GRAPHICSDIR=gfx\nHOWMANYTOWIN=3\n' >"$program_dir/pellmark.info"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/pellmark.desktop)
read -r -a command <<<"${exec_line% %F}"
start_xvfb
cd /
start_game "${command[@]}"
for c in 1 2; do play 0 "$c" 2; play 1 "$c" 1; done
! result_window || fail "two in a row already won"
play 0 3 2
game_window 'Game Completed' 5 >/dev/null \
  || fail "the menu entry's start did not read HOWMANYTOWIN=3 from the shipped icon"
quit_game
cp "$work/info.orig" "$program_dir/pellmark.info"
dpkg --verify pellmark >"$work/verify" 2>&1 || true
[ ! -s "$work/verify" ] || fail "the installed files differ from the package's: $(cat "$work/verify")"

say "apt-get remove --purge"
apt-get -o DPkg::Lock::Timeout=120 remove --purge -y pellmark >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get could not remove the package"; }
installed=no
# Folders such as /usr/share stay for others; every file and link of the package must be gone.
while read -r f; do
  if [ -L "$f" ] || { [ -e "$f" ] && [ ! -d "$f" ]; }; then fail "$f was left behind"; fi
done <"$work/files"
for d in "$program_dir" /usr/share/doc/pellmark; do
  [ ! -e "$d" ] || fail "$d was left behind"
done

echo "package e2e: passed"
