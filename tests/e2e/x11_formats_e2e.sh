#!/usr/bin/env bash
# End to end on X screens of every pixel format: the installed game at depths 16, 24 and 30 (and
# 8, whose root visual is PseudoColor, so the game takes a TrueColor visual of its own colormap),
# each with MIT-SHM and without it, and at depth 24 with each way of sending pixels forced. The
# window must look as it does at depth 24 within what the depth can show, before and after a
# click, and standard error must stay empty: no X error was raised. Where the server's format is
# the canvas's, the canvas is the shared memory: no second copy of the pixels.
# Usage: x11_formats_e2e.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
e2e_init
install_game "$(cd "$1" && pwd)"
# AddressSanitizer's own memory would count as copies of the canvas: not counted in its builds.
sanitized=no
grep -q '^PELLMARK_SANITIZE:BOOL=ON$' "$1/CMakeCache.txt" && sanitized=yes
need_tools xdotool import convert compare cc

# How the game sends its pixels, from the memory it has mapped: a memfd, a System V segment, or
# neither (PutImage).
pixel_path() {
  local maps=/proc/$game_pid/maps
  if grep -q 'memfd:pellmark-window' "$maps"; then echo memfd
  elif grep -q 'SYSV' "$maps"; then echo sysv
  else echo putimage; fi
}

# Anonymous memory of a canvas's size (624 × 456 × 4 bytes, 1,111 KiB) or more, resident: the
# canvas keeps pixels of its own beside the shared memory. Where the server's format is the
# canvas's, the canvas is the shared memory and there is none.
canvas_copies() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {anonymous = (NF == 5 || $6 == "[heap]")}
       /^Rss:/ && anonymous && $2 >= 1100 {n++} END {print n + 0}' "/proc/$game_pid/smaps"
}

# Pixels that differ from the reference by more than the fuzz (a colour distance in percent).
differing() { compare -metric AE -fuzz "$3" "$1" "$2" null: 2>&1 || true; }
looks_like() { shot && [ "$(differing "$work/shot.png" "$1" "$2")" = 0 ]; }

# A system whose memfd_create fails at run time (an old kernel, a sandbox that forbids it), as a
# library preloaded into the game: shared memory must then come from System V.
cc -shared -fPIC -o "$work/no_memfd.so" -x c - <<'EOF_C' || fail "cannot build the memfd shim"
#include <errno.h>
int memfd_create(const char *name, unsigned int flags) {
  (void)name;
  (void)flags;
  errno = ENOSYS;
  return -1;
}
EOF_C

# One screen: depth, Xvfb's extra arguments ("-" for none), PELLMARK_X11_PIXELS ("-" for unset),
# the path expected, the fuzz the depth's precision needs (depth 8 is 3-3-2 bits: blue is off by
# up to 42), and optionally a library to preload.
run_case() {
  local name=$1 depth=$2 xargs=$3 forced=$4 expected=$5 fuzz=$6 preload=${7:-}
  say "$name: depth $depth${xargs:+, Xvfb $xargs}${forced:+, PELLMARK_X11_PIXELS=$forced}${preload:+, $(basename "$preload") preloaded}"
  local extra=() runner=(env)
  [ "$xargs" = - ] || read -r -a extra <<<"$xargs"
  [ "$forced" = - ] || runner+=(PELLMARK_X11_PIXELS="$forced")
  # AddressSanitizer wants its own library first; the shim comes before it.
  [ -z "$preload" ] || runner+=(LD_PRELOAD="$preload" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
  xvfb_screen=1024x768x$depth start_xvfb "${extra[@]}"
  start_game "${runner[@]}" "$game"
  [ "$(pixel_path)" = "$expected" ] || fail "$name: pixels go by $(pixel_path), not $expected"
  local copies=1
  [ "$depth" = 24 ] && [ "$expected" != putimage ] && copies=0
  [ "$sanitized" = yes ] || [ "$(canvas_copies)" = "$copies" ] || fail "$name: $(canvas_copies) copies of the canvas beside the server's, not $copies"
  if [ -z "${reference:-}" ]; then
    # The reference: depth 24, shared memory. Its cells are the pictures pixel for pixel.
    shot
    cell_shows 0 1 0 && [ "$(pixel "$(cell_left 1)" "$(cell_top 0)")" != "" ] || fail "$name: the board is not drawn"
    cp "$work/shot.png" "$work/before.png"
    play 6 7 2
    cp "$work/shot.png" "$work/after.png"
    reference=done
  else
    wait_until 5 looks_like "$work/before.png" "$fuzz" \
      || fail "$name: $(differing "$work/shot.png" "$work/before.png" "$fuzz") pixels differ from depth 24's window"
    click "$(cell_x 7)" "$(cell_y 6)"
    wait_until 5 looks_like "$work/after.png" "$fuzz" \
      || fail "$name: after a click $(differing "$work/shot.png" "$work/after.png" "$fuzz") pixels differ from depth 24's"
  fi
  quit_game
  [ ! -s "$work/err" ] || fail "$name: the game wrote on standard error: $(cat "$work/err")"
  kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
}

say "DISPLAY set to nothing: no server is tried, and the line says so"
status=0
env -u WAYLAND_DISPLAY DISPLAY= "$game" >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" -eq 20 ] || fail "DISPLAY='': status $status, expected 20"
grep -q 'DISPLAY is not set' "$work/err" && ! grep -q ':0' "$work/err" \
  || fail "DISPLAY='': stderr was '$(cat "$work/err")'"

reference=
#        name             depth  Xvfb arguments       forced    expected  fuzz
run_case depth24          24     -                    -         memfd     0
run_case depth24-no-shm   24     "-extension MIT-SHM" -         putimage  0
run_case forced-memfd     24     -                    memfd     memfd     0
run_case forced-sysv      24     -                    sysv      sysv      0
run_case forced-putimage  24     -                    putimage  putimage  0
run_case sysv-without-shm 24     "-extension MIT-SHM" sysv      putimage  0
run_case memfd-refused    24     -                    -         sysv      0     "$work/no_memfd.so"
run_case depth16          16     -                    -         memfd     2%
run_case depth16-no-shm   16     "-extension MIT-SHM" -         putimage  2%
run_case depth16-sysv     16     -                    sysv      sysv      2%
run_case depth30          30     -                    -         memfd     1%
run_case depth30-no-shm   30     "-extension MIT-SHM" -         putimage  1%
run_case depth8-pseudo    8      -                    -         memfd     20%
run_case depth8-no-shm    8      "-extension MIT-SHM" -         putimage  20%

echo "x11 formats e2e: passed"
