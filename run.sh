#!/usr/bin/env bash
# Builds TILBERON's three programs and starts the full-screen program.
#
#   ./run.sh                   the bundled demo: a fresh demo/ folder holding
#                              a copy of examples/GEDCOM.GED
#   ./run.sh FILE.ged [FOLDER] your own GEDCOM: a copy of FILE.ged, named
#                              GEDCOM.GED, in FOLDER (by default the folder
#                              FILE-tilberon beside FILE.ged), where the
#                              program then starts and makes the site
#
# The folder started in is drive C: for the program. Your FILE.ged is never
# changed; a GEDCOM.GED already in FOLDER is replaced only when it is a copy
# this script made of that same FILE.ged.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "run.sh : $*" >&2
  exit 1
}

# Where to start, checked before anything is built.
if [ $# -gt 2 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  echo "Usage : ./run.sh [FICHIER.ged [DOSSIER]]" >&2
  exit 2
fi
if [ $# -ge 1 ]; then
  source=$1
  [ -f "$source" ] || fail "$source : fichier introuvable (ou ce n'est pas un fichier ordinaire)."
  [ -r "$source" ] || fail "$source : fichier illisible."
  source=$(cd "$(dirname "$source")" && pwd)/$(basename "$source")
  if [ $# -eq 2 ]; then
    folder=$2
  else
    stem=$(basename "$source")
    folder=$(dirname "$source")/${stem%.*}-tilberon
  fi
  [ ! -e "$folder" ] || [ -d "$folder" ] || fail "$folder existe et n'est pas un dossier."
fi

"$here/tools/ensure-packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target tilberon tilbero1 tilberon-normalise

if [ $# -eq 0 ]; then
  demo="$here/demo"
  rm -rf "$demo"
  mkdir -p "$demo"
  cp "$here/examples/GEDCOM.GED" "$demo/GEDCOM.GED"
  cd "$demo"
  exec "$here/build/tilberon"
fi

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# The program finds GEDCOM.GED in any letter case: the one already there,
# whatever its case, is the one to look at.
existing=$(find "$folder" -maxdepth 1 -iname GEDCOM.GED -print -quit)
mark="$folder/.tilberon-copie"
if [ -n "$existing" ] && [ "$existing" -ef "$source" ]; then
  : # FILE.ged is the GEDCOM.GED of that folder: used as it is.
else
  if [ -n "$existing" ]; then
    if [ ! -f "$mark" ] || [ "$(cat "$mark")" != "$source" ]; then
      fail "$existing n'est pas une copie de $source faite par run.sh : il est laissé tel quel. Nommez un autre dossier, ou retirez-le."
    fi
  fi
  # Whole before it takes the name; an earlier copy in another case goes.
  cp "$source" "$folder/.GEDCOM.GED.$$"
  chmod u+w "$folder/.GEDCOM.GED.$$"  # the copy is the program's to rewrite
  mv -f "$folder/.GEDCOM.GED.$$" "$folder/GEDCOM.GED"
  if [ -n "$existing" ] && [ "$(basename "$existing")" != GEDCOM.GED ]; then rm -f "$existing"; fi
  printf '%s\n' "$source" >"$mark"
fi
echo "Dossier du site : $folder (le site sera dans $folder/site)" >&2
cd "$folder"
exec "$here/build/tilberon"
