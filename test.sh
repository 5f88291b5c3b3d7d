#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/ensure-packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build"
cd "$here/build"
ctest --output-on-failure -j2 "$@"
