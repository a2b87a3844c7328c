#!/usr/bin/env bash
# pellmark_geometry as the scripts read it: at each scale its shell assignments and its JSON say
# the same, the board is a grid of 15 columns and 13 rows inside the window left of the side
# column, the side column's buttons stand top to bottom inside it; bad arguments get a line on
# standard error, status 2 and no output.
# Usage: geometry_test.sh PATH_TO_pellmark_geometry
set -euo pipefail
tool=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

check_scale() {  # units
  local units=$1 shell json
  shell=$("$tool" --units "$units") || { fail "--units $units: the tool failed"; return; }
  json=$("$tool" --units "$units" --json) || { fail "--units $units --json: the tool failed"; return; }
  # The JSON, written out as the same assignments, must give the same values.
  local from_json
  from_json=$(python3 -c '
import json, sys
g = json.loads(sys.stdin.read())
print("geometry_units=%d window_width=%d window_height=%d" % (g["units"], g["window"]["width"], g["window"]["height"]))
for key, name in (("left", "column_left"), ("right", "column_right"), ("x", "column_x")):
    print("%s=(%s)" % (name, " ".join("[%d]=%d" % (c, g["columns"][c][key]) for c in range(1, len(g["columns"])))))
for key, name in (("top", "row_top"), ("bottom", "row_bottom"), ("y", "row_y")):
    print("%s=(%s)" % (name, " ".join("[%d]=%d" % (r, row[key]) for r, row in enumerate(g["rows"]))))
print("side_left=%d side_right=%d" % (g["side"]["left"], g["side"]["right"]))
for name, b in g["buttons"].items():
    print(" ".join("%s_%s=%d" % (name, k, b[k]) for k in ("left", "top", "right", "bottom", "x", "y")))
' <<<"$json") || { fail "--units $units: the JSON does not read"; return; }
  local names="geometry_units window_width window_height side_left side_right"
  local b k
  for b in new_game score_o score_x reset_stats turn about quit; do
    for k in left top right bottom x y; do names+=" ${b}_$k"; done
  done
  local a z
  a=$(eval "$shell"; for n in $names; do echo "$n=${!n}"; done; declare -p column_left column_right column_x row_top row_bottom row_y | sed 's/^declare -a //')
  z=$(eval "$from_json"; for n in $names; do echo "$n=${!n}"; done; declare -p column_left column_right column_x row_top row_bottom row_y | sed 's/^declare -a //')
  [ "$a" = "$z" ] || fail "--units $units: the shell and JSON forms differ: $(diff <(echo "$a") <(echo "$z") | head -n 6)"

  local problems
  problems=$(
    eval "$shell"
    [ "$geometry_units" = "$units" ] || echo "the scale is $geometry_units, not $units"
    [ "${#column_left[@]}" = 15 ] && [ "${!column_left[*]}" = "$(seq -s ' ' 1 15)" ] || echo "columns are not 1..15: ${!column_left[*]}"
    [ "${#row_top[@]}" = 13 ] && [ "${!row_top[*]}" = "$(seq -s ' ' 0 12)" ] || echo "rows are not 0..12: ${!row_top[*]}"
    for ((c = 1; c <= 15; c++)); do
      ((column_left[c] < column_x[c] && column_x[c] < column_right[c])) || echo "column $c's middle is not inside it"
      ((c == 1 || column_left[c] > column_right[c - 1])) || echo "column $c overlaps the one before"
    done
    for ((r = 0; r <= 12; r++)); do
      ((row_top[r] < row_y[r] && row_y[r] < row_bottom[r])) || echo "row $r's middle is not inside it"
      ((r == 0 || row_top[r] > row_bottom[r - 1])) || echo "row $r overlaps the one before"
    done
    ((column_left[1] > 0 && row_top[0] > 0 && row_bottom[12] <= window_height)) || echo "the board is not inside the window"
    ((column_right[15] < side_left && side_left < side_right && side_right <= window_width)) \
      || echo "the side column is not right of the board inside the window"
    below=0
    for b in new_game score_o score_x reset_stats turn about quit; do
      left=${b}_left top=${b}_top right=${b}_right bottom=${b}_bottom
      ((${!left} >= side_left && ${!right} <= side_right)) || echo "$b is not in the side column"
      ((${!top} >= below && ${!bottom} > ${!top})) || echo "$b is not below the button before it"
      below=${!bottom}
    done
    ((below <= window_height)) || echo "the last button is below the window"
  )
  [ -z "$problems" ] || fail "--units $units: $problems"
}

# Whole and fractional scales, the smallest and the largest.
for units in 120 150 180 202 240 480; do check_scale "$units"; done

# A scale of 2 is every edge of scale 1 doubled.
one=$("$tool" --scale 1) two=$("$tool" --scale 2)
doubled=$(eval "$one"; echo "$window_width $window_height ${column_left[*]} ${row_bottom[*]} $side_left $quit_bottom" |
  awk '{for (i = 1; i <= NF; i++) $i *= 2; print}')
[ "$doubled" = "$(eval "$two"; echo "$window_width $window_height ${column_left[*]} ${row_bottom[*]} $side_left $quit_bottom")" ] \
  || fail "scale 2 is not scale 1 doubled"

# Bad arguments: a reason on standard error, status 2, nothing on standard output.
while read -r -a args; do
  status=0
  out=$("$tool" "${args[@]}" 2>"${TMPDIR:-/tmp}/geometry_test.$$") || status=$?
  err=$(cat "${TMPDIR:-/tmp}/geometry_test.$$"); rm -f "${TMPDIR:-/tmp}/geometry_test.$$"
  [ "$status" = 2 ] && [ -z "$out" ] && [[ $err == pellmark_geometry:* ]] \
    || fail "${args[*]}: status $status, output '${out:0:40}', error '${err:0:80}'"
done <<'EOF_CASES'
--units 0
--units 119
--units 481
--units 1.5
--units
--scale abc
--scale 0.5
--scale
--shell
EOF_CASES

((failures == 0)) || exit 1
echo "pellmark_geometry: all checks passed"
