#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over every source file
# of the build in BUILD (default build/, configured here if it is not):
# the compile commands CMake writes there say how each file is compiled.
# Any finding fails it.
#   tools/lint.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/ensure-packages.sh" lint
build=${1:-$here/build}
if [ ! -e "$build/compile_commands.json" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet "$here/(src|tests|bench)/" >"$log" 2>&1 || status=$?
# The findings only, without the commands and counts around them.
sed 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -v -e '^clang-tidy-[0-9]* ' -e '^[0-9]* warnings\? generated\.$' -e '^Suppressed [0-9]* warnings' \
          -e '^Use -header-filter=' -e 'NOLINT' || true
exit "$status"
