#!/usr/bin/env bash
# End to end with other installed fonts: the installed game under Xvfb with Droid Sans Fallback
# ranked first for sans-serif in a Japanese locale (built with localedef into a folder of the
# run's own), with URW's fonts alone, and with a symbol font alone, each through a private
# fontconfig configuration under the system's rules. The labels come from a font that has their
# letters: beside Droid the window keeps DejaVu's layout and its side column DejaVu's pixels, and
# a click plays; with dingbats alone one line on standard error names the missing letters, once.
# Usage: fonts_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools localedef fc-match xdotool import convert compare
start_xvfb

# A fontconfig configuration offering only the given folders, under the system's rules without
# the user's and the machine's own additions.
fonts_conf() {  # file, folders...
  local file=$1 rule folder
  shift
  {
    echo '<?xml version="1.0"?>'
    echo '<fontconfig>'
    for folder; do echo "  <dir>$folder</dir>"; done
    echo "  <cachedir>$work/fontconfig-cache</cachedir>"
    echo "  <cachedir>/var/cache/fontconfig</cachedir>"
    for rule in /etc/fonts/conf.d/*.conf; do
      case $rule in */50-user.conf | */51-local.conf) ;; *) echo "  <include ignore_missing=\"yes\">$rule</include>" ;; esac
    done
    echo '</fontconfig>'
  } >"$file"
}
for folder in /usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/droid /usr/share/fonts/opentype/urw-base35; do
  [ -d "$folder" ] || fail "$folder is missing: scripts/packages.sh installs its package"
done
fonts_conf "$work/dejavu.conf" /usr/share/fonts/truetype/dejavu
fonts_conf "$work/droid.conf" /usr/share/fonts/truetype/droid /usr/share/fonts/truetype/dejavu
fonts_conf "$work/urw.conf" /usr/share/fonts/opentype/urw-base35
mkdir -p "$work/symbols"
ln -s /usr/share/fonts/opentype/urw-base35/D050000L.otf "$work/symbols/"
fonts_conf "$work/symbols.conf" "$work/symbols"
mkdir -p "$work/locales"
localedef -c -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" >/dev/null 2>&1 || true
[ -d "$work/locales/ja_JP.UTF-8" ] || fail "localedef built no ja_JP.UTF-8"
japanese=(-u LC_ALL -u LC_CTYPE -u FC_LANG LANG=ja_JP.UTF-8 LOCPATH="$work/locales")

# The side column, right of the board, as the last screenshot shows it.
side_column() { convert "$work/shot.png" -crop "$((width - 520))x$height+520+0" +repage "$work/$1.png"; }
expect_size() {  # what
  [ "$width" -eq 624 ] && [ "$height" -eq 456 ] || fail "$1: the window is ${width}x$height, not 624x456"
}
expect_quiet() {  # what
  [ ! -s "$work/err" ] || fail "$1: the game said on standard error: $(cat "$work/err")"
}

say "DejaVu alone: the layout and the side column's pixels to compare with"
start_game env FONTCONFIG_FILE="$work/dejavu.conf" LANG=C "$game"
expect_size "DejaVu alone"
shot && side_column dejavu
quit_game
expect_quiet "DejaVu alone"

say "Droid Sans Fallback ranked first in ja_JP: the labels still DejaVu's, not boxes"
best=$(env "${japanese[@]}" FONTCONFIG_FILE="$work/droid.conf" fc-match 'sans\-serif')
grep -q "Droid Sans Fallback" <<<"$best" || fail "fontconfig's best match in ja_JP is not Droid: $best"
start_game env "${japanese[@]}" FONTCONFIG_FILE="$work/droid.conf" "$game"
expect_size "Droid first in ja_JP"
shot && side_column droid
[ "$(compare -metric AE "$work/droid.png" "$work/dejavu.png" null: 2>&1)" = "0" ] \
  || fail "Droid first in ja_JP: the side column differs from DejaVu's"
play 0 1 2
quit_game
expect_quiet "Droid first in ja_JP"

say "URW's fonts alone: Nimbus Sans, a window of its own size, a click plays"
start_game env FONTCONFIG_FILE="$work/urw.conf" LANG=C "$game"
[ "$width" -ge 600 ] && [ "$height" -ge 400 ] || fail "URW alone: the window is ${width}x$height"
play 0 1 2
quit_game
expect_quiet "URW alone"

say "dingbats alone: one line names the missing letters, however much is drawn"
start_game env FONTCONFIG_FILE="$work/symbols.conf" LANG=C "$game"
play 0 1 2
click_about
game_window About >/dev/null || fail "dingbats alone: About did not open"
click_new_game
sleep 0.3
quit_game
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "no installed font has U+0021-U+007E" "$work/err" \
  || fail "dingbats alone: standard error was: $(cat "$work/err")"
echo "PASS"
