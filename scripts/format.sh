#!/usr/bin/env bash
# Checks the tree's C and C++ files against .clang-format, or formats them in place.
#   bash scripts/format.sh [--check]   name each file that differs, show how, and fail if any does
#   bash scripts/format.sh --fix       rewrite the files that differ, in place
# The files are those git tracks (*.c, *.cc, *.cpp, *.h, *.hpp); outside a git checkout, the same
# names found below the tree's folders, build folders left out. CLANG_FORMAT names the program
# (default: clang-format-14, Debian's, else clang-format): another version formats some lines
# otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
case "${1:-}" in
  ''|--check) ;;
  --fix) mode=fix ;;
  *) echo "usage: $0 [--check|--fix]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    command -v "$candidate" >/dev/null && { clang_format=$candidate; break; }
  done
fi
[ -n "$clang_format" ] && command -v "$clang_format" >/dev/null \
  || { echo "format: clang-format is not installed (Debian: clang-format)" >&2; exit 1; }

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \
                         \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
                         -print | sed 's|^\./||' | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "format: no C or C++ files found" >&2; exit 1; }

differ=()
for file in "${files[@]}"; do
  "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done

if [ "$mode" = fix ]; then
  [ ${#differ[@]} -eq 0 ] || "$clang_format" -i "${differ[@]}"
  echo "format: ${#differ[@]} of ${#files[@]} files rewritten"
  exit 0
fi
if [ ${#differ[@]} -gt 0 ]; then
  for file in "${differ[@]}"; do
    "$clang_format" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - | head -n 40 || true
  done
  echo "format: ${#differ[@]} of ${#files[@]} files do not match .clang-format: $(printf '%s ' "${differ[@]}")" >&2
  echo "format: bash scripts/format.sh --fix rewrites them" >&2
  exit 1
fi
echo "format: all ${#files[@]} C and C++ files match .clang-format"
