#!/usr/bin/env bash
# End to end: the toolkit demo's window on a private Xvfb, its button clicked through xdotool.
# Usage: toolkit_click.sh PATH_TO_TOOLKIT_DEMO
source "$(dirname "$0")/lib.sh"
demo=$1
e2e_init
start_xvfb

"$demo" >"$work/out" 2>"$work/err" &
game_pid=$!
wait_until 10 grep -q '^button ' "$work/out" || fail "the demo did not report its button"
read -r _ x y w h < <(grep '^button ' "$work/out")
win=$(game_window 'toolkit demo') || fail "the window did not appear"

click $((x + w / 2)) $((y + h / 2))
wait_game_end 10
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
grep -qx 'released 42' "$work/out" || fail "no release was reported"
echo "PASS: the click on the button was reported as released 42"
