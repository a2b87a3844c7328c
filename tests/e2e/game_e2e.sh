#!/usr/bin/env bash
# End to end: the installed game under Xvfb, played with real clicks through xdotool.
# Usage: game_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"

[ -L "$game" ] || fail "bin/pellmark is not a link"
for f in lib/pellmark/pellmark lib/pellmark/pellmark.info lib/pellmark/gfx/0.gif lib/pellmark/gfx/1.gif \
         lib/pellmark/gfx/2.gif lib/pellmark/desktop-start share/applications/pellmark.desktop \
         share/icons/hicolor/scalable/apps/pellmark.svg share/icons/hicolor/16x16/apps/pellmark.png \
         share/icons/hicolor/128x128/apps/pellmark.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
desktop-file-validate "$prefix/share/applications/pellmark.desktop" || fail "desktop entry is not valid"
grep -q "^Exec=$prefix/lib/pellmark/desktop-start %F$" "$prefix/share/applications/pellmark.desktop" \
  || fail "desktop entry does not start a desktop start of the installed program"
grep -q "^StartupWMClass=Pellmark$" "$prefix/share/applications/pellmark.desktop" \
  || fail "desktop entry does not name the window class"

# The test hooks and the display held in memory stay out of the installed program.
symbols=$(nm -C "$prefix/lib/pellmark/pellmark")
grep -qE ' T main$' <<<"$symbols" || fail "the installed program has no symbol table to look in"
# Every name the test interface declares, the display in memory's, and the hooks that once
# lived in the program.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
hooks=$( (grep -ohE '\btest[A-Z][A-Za-z0-9]*\(' "$source_dir"/platform/testing/*.h | tr -d '('
          echo 'MemoryDisplay memoryDisplay setIdleStep setIdleHook failCreation lineTestVisits settleWindows') |
        tr ' ' '\n' | sort -u)
[ "$(wc -l <<<"$hooks")" -gt 20 ] || fail "the test interface's names were not found in $source_dir"
found=$( (grep -owFf <(echo "$hooks") <<<"$symbols" || true) | sort -u | tr "\n" " ")
[ -z "$found" ] || fail "the installed program holds test hooks: $found"

# The version string survives stripping.
cp "$prefix/lib/pellmark/pellmark" "$work/stripped"
strip "$work/stripped"
strings "$work/stripped" >"$work/strings"
grep -qxF '$VER: pellmark 1.1 [OS4/PPC]' "$work/strings" || fail "version string missing"

# The program links no SDL, and nothing of Xlib either: xcb only.
libraries=$(ldd "$prefix/lib/pellmark/pellmark")
! grep -qi sdl <<<"$libraries" || fail "the program links SDL: $libraries"
! grep -q 'libX11\.' <<<"$libraries" || fail "the program links Xlib: $libraries"

# Without any display: the message on standard output and status 20.
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" </dev/null 2>"$work/err") || status=$?
[ "$status" -eq 20 ] || fail "no display: status $status, expected 20"
[ "$out" = "couldnt open window!" ] || fail "no display: printed '$out'"

# No usable font: one line naming it on standard error, status 20, and the game never starts.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/fonts.conf"
status=0
out=$(FONTCONFIG_FILE="$work/fonts.conf" "$game" 2>"$work/err" </dev/null) || status=$?
[ "$status" -eq 20 ] || fail "no font: status $status, expected 20"
[ -z "$out" ] || fail "no font: the game printed '$out'"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q font "$work/err" || fail "no font: stderr was '$(cat "$work/err")'"

start_xvfb

# No usable font at a desktop start: the problem is also shown in a small window of its own,
# and the game ends with status 20 once that window is closed.
FONTCONFIG_FILE="$work/fonts.conf" PELLMARK_WORKBENCH=1 "$game" >"$work/out" 2>"$work/err" </dev/null &
game_pid=$!
box=$(game_window Pellmark) || fail "no font at a desktop start: no message window"
kill -0 "$game_pid" || fail "no font at a desktop start: the game did not wait for the message to be read"
xdotool mousemove --window "$box" 10 10 click 1
wait_game_end 10
[ "$status" -eq 20 ] || fail "no font at a desktop start: status $status, expected 20"
grep -q font "$work/err" || fail "no font at a desktop start: stderr was '$(cat "$work/err")'"

start_game "$game"

# X takes row 0, O answers in row 1; X's fifth mark wins.
win_match
shot
cell_shows 0 1 2 || fail "cell 0,1 does not show X"
cell_shows 1 1 1 || fail "cell 1,1 does not show O"
cell_shows 0 6 0 || fail "cell 0,6 is not empty"

# New Game, the top button of the side column, clears the board and closes the result window.
click_new_game
wait_cell 0 1 0 || fail "New Game did not clear the board"
wait_until 10 eval '! result_window' || fail "New Game left the result window open"
quit_game

# Starts the game, plays X along row 0 (O answering in row 1) for the given number of marks,
# and tells whether that won; then quits. O then answers once more: its mark shows only while
# the game goes on, and once it shows, the click before it has been handled in full, so a
# result window would be open by then. After a win the board stands still and the result
# window shows instead. Either answer rests on something seen, never on a wait running out.
o_answered() { shows_now 1 "$1" 1; }
o_answered_or_won() { result_window || o_answered "$1"; }
play_line() {
  local marks=$1 c won; shift
  start_game "$@"
  for c in $(seq "$marks"); do
    play 0 "$c" 2
    [ "$c" -lt "$marks" ] && play 1 "$c" 1
  done
  click "$(cell_x "$marks")" "$(cell_y 1)"
  wait_until 10 o_answered_or_won "$marks" || fail "neither O's answer nor the result window showed"
  if result_window; then
    won=yes
    o_answered "$marks" && fail "a mark was placed after the win"
  else
    won=no
  fi
  quit_game
  echo "$won"
}

# A desktop start reads the program's icon, then the icons handed to it, looked up by name in
# the program's folder; a shell start reads none.
printf 'GRAPHICSDIR=gfx\nHOWMANYTOWIN=3\n' >"$app/pellmark.info"
[ "$(cd / && play_line 3 env PELLMARK_WORKBENCH=1 "$game")" = yes ] || fail "desktop start ignored HOWMANYTOWIN=3"
[ "$(play_line 3 "$game" arguments are ignored)" = no ] || fail "shell start read the icon"
printf 'HOWMANYTOWIN=4\n' >"$app/big.info"
mkdir -p "$work/elsewhere"
[ "$(play_line 3 env PELLMARK_WORKBENCH=1 "$game" "$work/elsewhere/big.info")" = no ] \
  || fail "the project icon did not override the program's icon"
[ "$(play_line 4 env PELLMARK_WORKBENCH=1 "$game" "$work/elsewhere/big.info")" = yes ] \
  || fail "HOWMANYTOWIN=4 from the project icon did not apply"

echo "game e2e: passed"
