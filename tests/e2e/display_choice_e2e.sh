#!/usr/bin/env bash
# End to end: which display the installed game opens its window on, as a table of the session's
# variables. Both an Xvfb and a weston nested in it are running; a window on X is one the X server
# lists for the game's process, a window on Wayland is one the game made on the wire
# (WAYLAND_DEBUG=client) while X lists none. A run that can open nothing ends with status 20,
# the program's message and one line on stderr that names what was wrong.
# Usage: display_choice_e2e.sh BUILD_DIR STALE_MODULE (a Wayland module of another build)
source "$(dirname "$0")/lib.sh"
stale_module=${2:?the Wayland module of another build}
e2e_init
install_game "$(cd "$1" && pwd)"
need_tools weston xdotool import convert
start_xvfb
x_display=$DISPLAY
weston_init
start_weston

x_window_of_game() { xdotool search --all --pid "$game_pid" --name '"Pellmark" v1\.1' >/dev/null 2>&1; }
# The main window made and shown on the compositor: configured, then a buffer attached.
wayland_window_of_game() {
  grep -q 'xdg_surface@[0-9]*\.configure' "$work/err" && grep -q -- '-> wl_surface@[0-9]*\.attach(wl_buffer' "$work/err"
}
# What the game wrote on stderr itself, without libwayland's protocol trace.
own_lines() { grep -v '^\[ *[0-9.]*\] ' "$work/err" || true; }

# Runs the game with the settings (VAR=value words, or -u VAR) on top of an environment that
# names no display, and checks the outcome: "x11", "wayland", or "fails:TEXT" (status 20, the
# program's message, and one line of its own on stderr holding TEXT).
expect_choice() {  # case name, outcome, settings...
  local name=$1 outcome=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u PELLMARK_DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DEBUG=client \
    "$@" "$game" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  case $outcome in
  x11)
    wait_until 10 x_window_of_game || fail "$name: no window on X"
    ! grep -q 'xdg_toplevel' "$work/err" || fail "$name: a window was also made on the compositor"
    # Where Wayland is not tried, nothing of it is loaded.
    if [[ " $* " != *" WAYLAND_DISPLAY="* || " $* " == *" PELLMARK_DISPLAY=x11 "* ]]; then
      ! grep -E 'libwayland|pellmark-wayland' "/proc/$game_pid/maps" ||
        fail "$name: Wayland's code is loaded in an X11 session"
    fi
    ;;
  wayland)
    wait_until 10 wayland_window_of_game || fail "$name: no window on the compositor"
    ! x_window_of_game || fail "$name: a window was also opened on X"
    [ -z "$(own_lines)" ] || fail "$name: the game wrote: $(own_lines)"
    ;;
  fails:*)
    wait_game_end 10
    [ "$status" -eq 20 ] || fail "$name: status $status, not 20"
    [ "$(cat "$work/out")" = "couldnt open window!" ] || fail "$name: printed '$(cat "$work/out")'"
    [ "$(own_lines | wc -l)" -eq 1 ] && own_lines | grep -qF -- "${outcome#fails:}" \
      || fail "$name: stderr does not name '${outcome#fails:}' in one line: $(own_lines)"
    return
    ;;
  esac
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

say "the display chosen for each setting"
while IFS='|' read -r name outcome settings; do
  [ -n "$name" ] || continue
  say "  $name"
  # shellcheck disable=SC2086  # the settings are words on purpose
  expect_choice "$name" "$outcome" $settings
done <<EOF
both named: Wayland|wayland|DISPLAY=$x_display WAYLAND_DISPLAY=$socket
only a compositor named|wayland|WAYLAND_DISPLAY=$socket
the compositor named by its socket's path|wayland|DISPLAY=$x_display WAYLAND_DISPLAY=$runtime/$socket
PELLMARK_DISPLAY=wayland, a compositor reachable|wayland|PELLMARK_DISPLAY=wayland DISPLAY=$x_display WAYLAND_DISPLAY=$socket
PELLMARK_DISPLAY=x11 with both named|x11|PELLMARK_DISPLAY=x11 DISPLAY=$x_display WAYLAND_DISPLAY=$socket
only X named|x11|DISPLAY=$x_display
WAYLAND_DISPLAY at nothing, X named: X|x11|DISPLAY=$x_display WAYLAND_DISPLAY=no-such-compositor
a bad PELLMARK_DISPLAY is named|fails:"beos"|PELLMARK_DISPLAY=beos DISPLAY=$x_display WAYLAND_DISPLAY=$socket
PELLMARK_DISPLAY=wayland does not fall back to X|fails:no-such-compositor|PELLMARK_DISPLAY=wayland DISPLAY=$x_display WAYLAND_DISPLAY=no-such-compositor
PELLMARK_DISPLAY=x11 without X|fails:X display|PELLMARK_DISPLAY=x11 WAYLAND_DISPLAY=$socket
WAYLAND_DISPLAY at nothing, no X|fails:no-such-compositor|WAYLAND_DISPLAY=no-such-compositor
neither named|fails:X display|
EOF

# The Wayland back end is a module beside the program. Missing or broken, a Wayland session still
# gets its window on X where X is named, with a line that says what is wrong with the
# installation; where only Wayland may be used, the run fails and says so.
module=$app/pellmark-wayland.so
mv "$module" "$work/module.good"
for fault in missing corrupt "of another build"; do
  if [ "$fault" = corrupt ]; then head -c 3000 /dev/urandom >"$module"; fi
  if [ "$fault" = "of another build" ]; then cp "$stale_module" "$module"; fi
  say "  the Wayland module $fault"
  expect_choice "module $fault, both named" x11 DISPLAY=$x_display WAYLAND_DISPLAY=$socket
  case $fault in
  "of another build") why='its module is of build 0\.9, the program of 1\.1' ;;
  *) why='.*pellmark-wayland\.so' ;;
  esac
  own_lines | grep -q "pellmark: the Wayland back end cannot be loaded: $why.*; the window opens on X11" ||
    fail "module $fault: the fall-back to X does not say why: $(own_lines)"
  expect_choice "module $fault, PELLMARK_DISPLAY=wayland" "fails:the Wayland back end cannot be loaded" \
    PELLMARK_DISPLAY=wayland DISPLAY=$x_display WAYLAND_DISPLAY=$socket
done
mv "$work/module.good" "$module"

echo "display choice e2e: passed"
