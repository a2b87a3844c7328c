#!/usr/bin/env bash
# Fails unless every CMake target that the code map names exists in the build.
# Usage: check_map_targets.sh MAP TARGETS
#   MAP      docs/ARCHITECTURE.md
#   TARGETS  the build's targets, one a line (CMake writes targets.txt in the build folder)
# The map's targets are the first column of its tables headed "target" (the header row's first
# cell), and of any other table rows in the same section (down to the next heading): each
# `name` in backticks there is one. A row whose first cell says "page build", or whose second
# cell (the "build" column) says "page", names a target of the page build alone (made by
# emcmake, not here), and is passed over.
set -euo pipefail
map=$1 targets=$2
[ -r "$map" ] || { echo "check_map_targets: cannot read the map $map" >&2; exit 2; }
[ -r "$targets" ] || { echo "check_map_targets: cannot read the build's target list $targets" >&2; exit 2; }

# One line a row: "line-number, second cell, first cell" (unit separators between), for the rows of target sections.
rows=$(awk '
  /^[ \t]*```/ { fenced = !fenced; next }
  fenced { next }
  /^#+[ \t]/ { ++section; next }
  /^[ \t]*\|/ {
    split($0, cells, "|"); first = cells[2]; gsub(/^[ \t]+|[ \t]+$/, "", first)
    second = cells[3]; gsub(/^[ \t]+|[ \t]+$/, "", second)
    if (tolower(first) ~ /^targets?$/) { marked[section] = 1; next }
    if (first ~ /^:?-+:?$/ || first == "") next
    at[++n] = section; text[n] = NR "\037" second "\037" first
  }
  END { for (i = 1; i <= n; i++) if (at[i] in marked) print text[i] }' "$map")
[ -n "$rows" ] || {
  echo "check_map_targets: $map has no table of targets (a table whose first column is headed \"target\")" >&2
  exit 1
}

checked=0 missing=0 page_only=0
while IFS=$'\037' read -r line build cell; do
  if [[ ${cell,,} == *"page build"* || ${build,,} == page ]]; then ((++page_only)); continue; fi
  names=$(grep -o '`[^`]*`' <<<"$cell" | tr -d '`' || true)
  [ -n "$names" ] || { echo "$map:$line: a target row with no \`name\` in its first cell: $cell" >&2; ((++missing)); continue; }
  for name in $names; do
    ((++checked))
    grep -qxF "$name" "$targets" || { echo "$map:$line: the map names target $name, which the build does not define" >&2; ((++missing)); }
  done
done <<<"$rows"
((missing == 0)) || exit 1
echo "check_map_targets: the map's $checked targets all exist ($page_only rows of the page build passed over)"
