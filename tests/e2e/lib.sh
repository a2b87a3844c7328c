#!/usr/bin/env bash
# Shared pieces of the end-to-end scripts: servers started and checked, the game installed,
# started and quit, the window's layout, clicks, screenshots and pixel checks.
# Source it, then call e2e_init once.

set -euo pipefail

# Points to pixels at the window's scale, each edge rounded to the nearest pixel (set scale=N for
# a game drawn at N pixels per point, or units=U for one drawn at U/120), for sizes the scripts
# name themselves.
pt() { echo $(( ($1 * ${units:-$((${scale:-1} * 120))} + 60) / 120 )); }
# The main window's layout in pixels at that scale, as the game itself lays it out: the build's
# pellmark_geometry (named by install_game) runs the game on the display in memory, once for each
# scale (kept in $work), and `layout` loads what it prints: column_left, column_right and
# column_x for columns 1..15, row_top, row_bottom and row_y for rows 0..12, side_left (the side
# column's left edge), window_width and window_height, and each side-column button's edges and
# middle (new_game_x, new_game_y, about_top, quit_y...). Call it in the script's own shell
# before reading those; the functions below call it themselves.
layout() {
  local u=${units:-$((${scale:-1} * 120))}
  [ "${geometry_units:-}" = "$u" ] && return 0
  local file=$work/geometry.$u.sh
  if [ ! -s "$file" ]; then
    "${geometry_tool:?install_game names the geometry tool}" --units "$u" >"$file.part" \
      2>"$work/geometry.err" || fail "pellmark_geometry --units $u: $(cat "$work/geometry.err")"
    mv "$file.part" "$file"
  fi
  source "$file"
}
# origin_x, origin_y: where the layout starts in the window, where it is drawn centred in a
# window made larger than it from outside.
cell_left() { layout; echo $(( ${origin_x:-0} + column_left[$1] )); }     # column 1..15
cell_right() { layout; echo $(( ${origin_x:-0} + column_right[$1] )); }   # exclusive
cell_top() { layout; echo $(( ${origin_y:-0} + row_top[$1] )); }          # row 0..12
cell_bottom() { layout; echo $(( ${origin_y:-0} + row_bottom[$1] )); }
cell_x() { layout; echo $(( ${origin_x:-0} + column_x[$1] )); }
cell_y() { layout; echo $(( ${origin_y:-0} + row_y[$1] )); }
# The middle of the side column, in a main window of the given width in pixels.
side_column_x() { layout; echo $(( (side_left + $1) / 2 )); }

e2e_init() {
  # The caller's own scale settings would change every window's size; scripts set them where meant.
  unset PELLMARK_SCALE GDK_SCALE
  work=$(mktemp -d)
  # A runtime folder of the run's own for what it starts without naming one: the accessibility
  # bus's launcher would otherwise put its socket, named only by the display's number, in the
  # user's shared cache folder. Scripts that want one of their own, or none, still say so.
  export XDG_RUNTIME_DIR=$work/xdg-runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  e2e_pids=()
  game_pid=
  trap e2e_cleanup EXIT
}

# Stops everything started, newest first; nothing here may end the clean-up early.
e2e_cleanup() {
  set +e
  [ -n "${game_pid:-}" ] && kill -9 "$game_pid" 2>/dev/null
  local i
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
    kill "${e2e_pids[i]}" 2>/dev/null
    wait "${e2e_pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  local f
  for f in out err; do
    [ -s "$work/$f" ] && { echo "--- game's std$f:" >&2; tail -n 40 "$work/$f" >&2; }
  done
  [ -s "$work/xvfb.log" ] && { echo "--- Xvfb's output:" >&2; tail -n 20 "$work/xvfb.log" >&2; }
  [ -n "${DISPLAY:-}" ] && { echo "--- servers:" >&2; ps -eo pid,args | grep '[X]vfb' >&2; }
  exit 1
}
say() { echo "== $*"; }
# Fails unless every named command is installed.
need_tools() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
}

# Waits up to the given seconds for a command to succeed.
wait_until() {
  local seconds=$1; shift
  local tries=$((seconds * 20))
  for ((; tries > 0; tries--)); do "$@" && return 0; sleep 0.05; done
  return 1
}

# A private Xvfb on a display number it picks itself; extra arguments go to Xvfb. -noreset: by
# default the server starts over whenever its last client leaves, and a client connecting in
# that moment is dropped (xcb reports a connection error), which between two of our runs is often.
# The screen is 1024 × 768 unless xvfb_screen says otherwise (WIDTHxHEIGHTxDEPTH).
start_xvfb() {
  rm -f "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp -noreset "$@" >"$work/xvfb.log" 2>&1 3>"$work/displayfd" &
  xvfb_pid=$!
  e2e_pids+=("$xvfb_pid")
  wait_until 10 test -s "$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/displayfd")"
  unset WAYLAND_DISPLAY
  wait_until 10 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
}

# openbox on the current display, ready once it manages windows. It announces itself on the root
# window early in its start, and a window mapped before it has finished starting can be left
# unmapped for good; so a probe window is opened, again if need be, until openbox lists one.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  e2e_pids+=("$!")
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 10 wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"
  local try
  for try in 1 2 3 4 5; do wm_manages_a_probe && return 0; done
  fail "openbox manages no window: $(cat "$work/openbox.log")"
}
wm_lists_a_client() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x'; }
wm_manages_a_probe() {
  xmessage -name pellmark-probe probe >/dev/null 2>&1 &
  local probe=$! managed=1
  wait_until 2 wm_lists_a_client && managed=0
  kill "$probe" 2>/dev/null
  wait "$probe" 2>/dev/null || true
  wait_until 5 eval "! wm_lists_a_client" || true
  return "$managed"
}

# Installs the build into $work/prefix: sets prefix, app (the program's folder) and game.
install_game() {
  prefix=$work/prefix
  cmake --install "$1" --prefix "$prefix" >/dev/null
  app=$prefix/lib/pellmark
  game=$prefix/bin/pellmark
  geometry_tool=$(cd "$1" && pwd)/tools/pellmark_geometry
  cp -r "$app/gfx" "$work/gfx.good"
  cp "$app/pellmark.info" "$work/info.good"
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# The first window of the game's process with that exact title, once viewable.
found_window() {
  found=$(xdotool search --all --pid "$game_pid" --name "^${1}\$" 2>/dev/null | head -n1)
  [ -n "$found" ] && viewable "$found"
}
# What the X server knows of the game's windows: for a failure message.
windows_report() {
  kill -0 "$game_pid" 2>/dev/null && echo "the game is running" || echo "the game has ended"
  local id
  for id in $(xdotool search --all --pid "$game_pid" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -E 'Window id:|Map State:|geometry'
  done
  xwininfo -root -tree 2>/dev/null | grep -iE 'pellmark|openbox' | head -n 20
}
game_window() {
  local found
  wait_until "${2:-10}" found_window "$1" && echo "$found"
}

# Starts the command (the game, maybe through env or valgrind) and waits for its main window;
# sets win, width, height and side_x, the middle of the side column.
start_game() {
  "$@" >"$work/out" 2>"$work/err" </dev/null &
  game_pid=$!
  win=$(game_window '"Pellmark" v1\.1' "${start_wait:-10}") || fail "main window did not appear: $*
$(windows_report)"
  local geometry
  geometry=$(xdotool getwindowgeometry "$win")
  width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p')
  height=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p')
  side_x=$(side_column_x "$width")
}

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
# A screenshot of the window into the file, within shot_limit seconds (default 20): a grab that
# hangs (a server that stopped answering, a window half gone) ends the run at once with a line
# that says so, rather than waiting out the test's whole time limit and saying nothing.
screenshot() {  # window, file
  local limit=${shot_limit:-20} status=0
  timeout -k 2 "$limit" import -window "$1" "$2" 2>/dev/null || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "a screenshot of window $1 did not finish within $limit s (import hung)"
  fi
  return "$status"
}
shot() { screenshot "$win" "$work/shot.png"; }
pixel() { convert "$work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }

# The picture k as the window shows it at the scale: each pixel a block of scale × scale.
picture_at_scale() {
  local s=${scale:-1} file=$work/gfx.good/$1.gif
  [ "$s" -eq 1 ] && { echo "$file"; return; }
  [ -f "$work/gfx.x$s.$1.png" ] || convert "$file" -sample "$((s * 100))%" "$work/gfx.x$s.$1.png"
  echo "$work/gfx.x$s.$1.png"
}
# Whether the last screenshot shows the picture k (0 empty, 1 O, 2 X) at row, column.
cell_shows() {
  local left top
  left=$(cell_left "$2") top=$(cell_top "$1")
  convert "$work/shot.png" -crop "$(($(cell_right "$2") - left))x$(($(cell_bottom "$1") - top))+$left+$top" +repage "$work/cell.png"
  [ "$(compare -metric AE "$work/cell.png" "$(picture_at_scale "$3")" null: 2>&1)" = "0" ]
}
# A cell without its picture shows a grey outline around the window's background.
cell_outlined() {
  local x y
  x=$(cell_left "$2") y=$(cell_top "$1")
  [ "$(pixel "$x" "$y")" = "#666666" ] && [ "$(pixel "$(cell_x "$2")" "$(cell_y "$1")")" = "#AAAAAA" ]
}
# Screenshots until the cell shows the picture; the sign that a click was handled and presented.
shows_now() { shot && cell_shows "$@"; }
wait_cell() { wait_until "${cell_wait:-10}" shows_now "$@"; }
# Clicks a cell and waits until it shows the mark expected there. Without pictures (blind=1)
# a mark cannot be seen, and a short pause stands in for the wait.
play() {
  click "$(cell_x "$2")" "$(cell_y "$1")"
  if [ "${blind:-0}" = 1 ]; then sleep 0.1; return; fi
  wait_cell "$1" "$2" "$3" || fail "the click on cell $1,$2 did not show mark $3"
}

# The side column's command buttons: New Game at its top, About and Quit Program at its bottom,
# which stays at the window's bottom however tall the window is.
click_new_game() { layout; click "$side_x" "$new_game_y"; }
click_quit() { layout; click "$side_x" $((height - window_height + quit_y)); }
click_about() { layout; click "$side_x" $((height - window_height + about_y)); }
result_window() { xdotool search --all --pid "$game_pid" --name '^Game Completed$' >/dev/null 2>&1; }

# Waits for the game to end within the given seconds; sets status.
wait_game_end() {
  wait_until "${1:-10}" eval '! kill -0 "$game_pid" 2>/dev/null' || fail "the game did not end"
  status=0
  wait "$game_pid" || status=$?
  game_pid=
}

# Quit Program; the game must end within the given seconds with status 0 and print nothing.
quit_game() {
  click_quit
  wait_game_end "${1:-10}"
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  [ ! -s "$work/out" ] || fail "the game printed on standard output: $(head -c 200 "$work/out")"
}

# X plays row 0, O answers in row 1; X's fifth mark must open the result window, not its fourth.
win_match() {
  local c
  for c in 1 2 3 4; do play 0 "$c" 2; play 1 "$c" 1; done
  [ "${blind:-0}" = 1 ] || ! result_window || fail "four in a row already won"
  click "$(cell_x 5)" "$(cell_y 0)"
  game_window 'Game Completed' "${1:-10}" >/dev/null || fail "five in a row did not open the result window"
}

# Kills the display server under the running game: the game must end within a second, with
# status 20 and one line on standard error that holds the given text.
expect_end_when_killed() {  # server pid, what it is, the line's text
  local server=$1 what=$2 line=$3 started took
  kill -9 "$server"; wait "$server" 2>/dev/null || true
  started=$(date +%s%N)
  wait_game_end 5
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  [ "$status" -eq 20 ] || fail "a lost $what ended the game with status $status"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$line" "$work/err" \
    || fail "a lost $what was reported as: $(cat "$work/err")"
  [ "$took" -lt 1000 ] || fail "the game took $took ms to end after the $what went away"
}

# --- weston nested in the Xvfb ----------------------------------------------------------------

# Sets what the weston helpers share: the output's size in points (at scale 2 its X window is
# twice that), the plain background, the runtime folder and the socket's name.
weston_init() {
  out_w=${out_w:-1000} out_h=${out_h:-740}
  background='#203040'
  runtime=$work/runtime  # XDG_RUNTIME_DIR of the compositor and the game
  mkdir -p -m 0700 "$runtime"
  socket=${socket:-pellmark-e2e}
}

# The Wayland pointer rests in the output's bottom-right corner, where no window's parts are read.
# The corner is in the X window's pixels: the output's size times its scale.
park() { xdotool mousemove --window "$output" $((out_w * ${output_scale:-1} - 1)) $((out_h * ${output_scale:-1} - 1)); }
screen() { park; sleep 0.05; screenshot "$output" "$work/screen.png"; }
pixel_at() {
  convert "$work/screen.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1
}

# Where the board's first cell picture begins on the last screen, "x y": the topmost, leftmost
# pixel of its outline colour with the next cell's to the right and below (at the scale).
board_corner() {
  local outline
  outline=$(convert "$work/gfx.good/0.gif" -crop 1x1+0+0 +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)
  layout
  convert "$work/screen.png" -depth 8 rgb:- | od -An -v -tx1 -w3 |
    awk -v width="${screen_w:-$out_w}" -v colour="${outline#\#}" -v step="$((column_left[2] - column_left[1]))" '
    { row = row (tolower($1 $2 $3) == tolower(colour) ? "B" : "."); if (++n == width) { rows[r++] = row; row = ""; n = 0 } }
    END {
      for (y = 0; y + step < r; y++)
        for (x = index(rows[y], "B"); x > 0 && x + step <= width; x = x + index(substr(rows[y], x + 1), "B")) {
          if (substr(rows[y], x + step, 1) == "B" && substr(rows[y + step], x, 1) == "B") { print x - 1, y; exit }
          if (index(substr(rows[y], x + 1), "B") == 0) break
        }
    }'
}

# weston on the Xvfb, drawing with pixman, one X window per output: sets weston_pid, outputs (the
# outputs' X windows, in weston's order) and output (the first). Extra arguments go to weston;
# weston_ini_extra is added to its configuration (sections for the outputs), and weston_outputs
# says how many outputs to wait for.
start_weston() {
  cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff${background#\#}
panel-position=none
locking=false
[input-method]
path=
${weston_ini_extra:-}
EOF
  # weston's X window must come up away from the X pointer: one that opens under the pointer gets
  # no enter, and weston then places its pointer wrongly until the pointer leaves and comes back.
  local screen_size=${xvfb_screen:-1024x768x24}
  screen_size=${screen_size%x*}
  xdotool mousemove $((${screen_size%x*} - 1)) $((${screen_size#*x} - 1))
  XDG_RUNTIME_DIR=$runtime weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman \
    --socket="$socket" --width="$out_w" --height="$out_h" --idle-time=0 "$@" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  e2e_pids+=("$weston_pid")
  wait_until 10 test -S "$runtime/$socket" || fail "weston did not start: $(tail -n 20 "$work/weston.log")"
  output_windows() {
    outputs=($(xdotool search --class '^weston' 2>/dev/null))
    [ "${#outputs[@]}" -ge "${weston_outputs:-1}" ] && output=${outputs[0]}
  }
  wait_until 10 output_windows || fail "weston shows fewer X windows than ${weston_outputs:-1}"
  # Several outputs' X windows open on top of each other: they go side by side, in their order.
  local id left=0
  for id in "${outputs[@]:1}"; do
    left=$((left + $(xwininfo -id "${outputs[0]}" | sed -n 's/.*Width: //p') + 20))
    xdotool windowmove "$id" "$left" 0
  done
  background_shown() { screen && [ "$(pixel_at 0 0)" = "$background" ]; }
  wait_until 10 background_shown || fail "weston's desktop did not appear: $(tail -n 20 "$work/weston.log")"
}

cpu_ticks() {
  local stat fields
  stat=$(cat "/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  echo $(( fields[11] + fields[12] ))  # utime and stime, fields 14 and 15 of the line
}

# The running game's main window on the last screen, found by its board at the scale: sets ox
# and oy, its content's top-left corner in the screenshot.
game_on_screen() {
  kill -0 "$game_pid" 2>/dev/null && screen || return 1
  local corner
  corner=$(board_corner)
  [ -n "$corner" ] || return 1
  read -r ox oy <<<"$corner"
  layout
  ox=$((ox - column_left[1])) oy=$((oy - row_top[0]))
}

# The session's accessibility bus, started by its launcher in the session bus the script runs in.
start_a11y_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
  e2e_pids+=("$!")
  wait_until 10 a11y_bus_answers || fail "the accessibility bus did not start: $(cat "$work/launcher.log")"
}
a11y_bus_answers() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
# The session's accessibility setting, as a screen reader switches it: true or false.
set_a11y_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled "variant:boolean:$1" >/dev/null
}

# --- The Wayland wire -----------------------------------------------------------------------

# Every toplevel the game made, in order, from its WAYLAND_DEBUG=client log: one line each of
# "minW minH maxW maxH bufferW bufferH destinationW destinationH", the size limits it last set,
# the size of the buffer last attached to its surface and its viewport's last destination (0 for
# none). Object numbers come back after an object goes, so each is followed from its making on.
toplevels_on_wire() {
  awk '
    function num(line, prefix,   at) {
      at = index(line, prefix); if (!at) return ""
      line = substr(line, at + length(prefix)); match(line, /^[0-9]+/); return substr(line, 1, RLENGTH)
    }
    function pair(line) { match(line, /\(-?[0-9]+, -?[0-9]+\)/); return substr(line, RSTART + 1, RLENGTH - 2) }
    !/ -> / { next }
    /get_xdg_surface\(new id xdg_surface@/ { surface_of_shell[num($0, "xdg_surface@")] = num($0, "wl_surface@") }
    /xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@/ {
      r = ++count; record_of_toplevel[num($0, "xdg_toplevel@")] = r
      record_of_surface[surface_of_shell[num($0, "xdg_surface@")]] = r
      min[r] = max[r] = buffer[r] = destination[r] = "0 0"
    }
    /xdg_toplevel@[0-9]+\.set_min_size\(/ { min[record_of_toplevel[num($0, "xdg_toplevel@")]] = pair($0) }
    /xdg_toplevel@[0-9]+\.set_max_size\(/ { max[record_of_toplevel[num($0, "xdg_toplevel@")]] = pair($0) }
    /create_buffer\(new id wl_buffer@/ {
      split(substr($0, index($0, "new id wl_buffer@")), f, /[@, ]+/); size[f[4]] = f[6] " " f[7]
    }
    /wl_surface@[0-9]+\.attach\(wl_buffer@/ {
      s = num($0, "wl_surface@"); if (s in record_of_surface) buffer[record_of_surface[s]] = size[num($0, "wl_buffer@")]
    }
    /get_viewport\(new id wp_viewport@/ { surface_of_viewport[num($0, "wp_viewport@")] = num($0, "wl_surface@") }
    /wp_viewport@[0-9]+\.set_destination\(/ {
      s = surface_of_viewport[num($0, "wp_viewport@")]
      if (s in record_of_surface) { d = pair($0); gsub(/-1/, "0", d); destination[record_of_surface[s]] = d }
    }
    /wl_surface@[0-9]+\.destroy\(\)/ { delete record_of_surface[num($0, "wl_surface@")] }
    END { for (r = 1; r <= count; r++) print min[r], max[r], buffer[r], destination[r] }' "$1" | tr -d ','
}

# Fails unless the log shows `count` toplevels and each sent min = max size, above 0: windows
# the user cannot resize.
expect_fixed_sizes() {  # log, count, where
  local lines minw minh maxw maxh rest
  lines=$(toplevels_on_wire "$1")
  [ "$(echo "$lines" | grep -c .)" -eq "$2" ] || fail "$3: $(echo "$lines" | grep -c .) windows on the wire, not $2"
  while read -r minw minh maxw maxh rest; do
    [ "$minw $minh" = "$maxw $maxh" ] && [ "$minw" -gt 0 ] && [ "$minh" -gt 0 ] \
      || fail "$3: a window sent min size $minw×$minh and max size $maxw×$maxh"
  done <<<"$lines"
}
