#!/usr/bin/env bash
# Formats every .cpp and .h under src/, tests/, bench/ and fuzz/ by
# .clang-format, in place; with --check, changes nothing and lists the
# files that the formatting would change (status 1 when there are any).
# src/gedcom/unicode_tables.cpp is left as make_unicode_tables.py writes it.
#   tools/format.sh [--check]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/ensure-packages.sh" lint
cd "$here"
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                     'fuzz/*.cpp' 'fuzz/*.h' | grep -v '^src/gedcom/unicode_tables\.cpp$')
if [ "${1:-}" != --check ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
changed=0
for f in "${files[@]}"; do
  if ! clang-format "$f" | cmp -s - "$f"; then
    n=$(clang-format "$f" | diff "$f" - | grep -c '^>' || true)
    echo "$f: $n lines"
    changed=$((changed + 1))
  fi
done
[ "$changed" -eq 0 ] || { echo "$changed of ${#files[@]} files are not formatted (tools/format.sh formats them)" >&2; exit 1; }
