#!/usr/bin/env bash
# Builds TILBERON and starts it in a fresh demo folder holding the bundled
# GEDCOM.GED; that folder is drive C: for the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/ensure-packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target tilberon tilbero1
demo="$here/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$here/examples/GEDCOM.GED" "$demo/GEDCOM.GED"
cd "$demo"
exec "$here/build/tilberon"
