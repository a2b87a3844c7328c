#!/usr/bin/env bash
# End to end: the toolkit demo's window on a private Xvfb, its button clicked through xdotool.
# Usage: toolkit_click.sh PATH_TO_TOOLKIT_DEMO. Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
demo=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- demo output:" >&2
  cat "$work/out" "$work/err" >&2 2>/dev/null || true
  exit 1
}

# A private X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$work/displayfd" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
[ -s "$work/displayfd" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/displayfd")"
export SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

"$demo" >"$work/out" 2>"$work/err" &
demo_pid=$!

for _ in $(seq 200); do grep -q '^button ' "$work/out" && break; sleep 0.05; done
read -r _ x y w h < <(grep '^button ' "$work/out") || fail "the demo did not report its button"
win=$(timeout 10 xdotool search --sync --name '^toolkit demo$' | head -n1) || fail "the window did not appear"

xdotool mousemove --window "$win" $((x + w / 2)) $((y + h / 2)) click 1

status=
for _ in $(seq 200); do
  if ! kill -0 "$demo_pid" 2>/dev/null; then
    status=0
    wait "$demo_pid" || status=$?
    demo_pid=
    break
  fi
  sleep 0.05
done
[ -n "$status" ] || fail "the demo did not end after the click"
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
grep -qx 'released 42' "$work/out" || fail "no release was reported"
echo "PASS: the click on the button was reported as released 42"
