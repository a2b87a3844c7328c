#!/usr/bin/env bash
# The page read by a screen reader's library through the desktop's accessibility bus: chromium
# (not headless) on a private Xvfb (--test-type: no bar about the sandbox pushes the page down), in a session of its own with its own accessibility bus, the
# site served on 127.0.0.1; pyatspi finds row 7, column 8 and its action places X there.
# Usage: page_atspi.sh SITE_DIR
set -euo pipefail
if [ -z "${PELLMARK_A11Y_SESSION:-}" ]; then
  exec dbus-run-session -- env PELLMARK_A11Y_SESSION=1 bash "$0" "$@"
fi
site=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
# Nothing here may end the clean-up early, nor decide the script's status.
cleanup() {
  local status=$? i
  set +e
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/client.err" ] && tail -n 20 "$work/client.err" >&2
  exit 1
}
wait_until() {
  local tries=$(($1 * 20)); shift
  for ((; tries > 0; tries--)); do "$@" && return 0; sleep 0.05; done
  return 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 3>"$work/displayfd" &
pids+=("$!")
wait_until 10 test -s "$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/displayfd")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=("$!")
bus_up() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; }
wait_until 10 bus_up || fail "the accessibility bus did not start"
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null

/usr/bin/python3 -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/http.log" 2>&1 &
pids+=("$!")
served() { grep -q 'port [0-9]' "$work/http.log"; }
wait_until 10 served || fail "the site is not served"
port=$(grep -o 'port [0-9]*' "$work/http.log" | head -n1 | cut -d' ' -f2)
chromium --no-sandbox --test-type --disable-gpu --force-renderer-accessibility --no-first-run --no-default-browser-check \
  --user-data-dir="$work/profile" --window-position=0,0 --window-size=900,700 "http://127.0.0.1:$port/" \
  >"$work/chromium.log" 2>&1 &
pids+=("$!")

/usr/bin/python3 "$here/page_atspi_client.py" >"$work/client.out" 2>"$work/client.err" || fail "the screen reader's library"
read -r _ x y w h < "$work/client.out"
# The X the move drew, in the cell's extents on the screen.
import -window root "$work/root.png" 2>/dev/null
convert "$work/root.png" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- >"$work/cell.txt"
grep -qi '#C0392B' "$work/cell.txt" || fail "no X drawn inside the cell's extents ${w}x${h}+${x}+${y}"
echo "page through AT-SPI: 1 passed, 0 failed"
