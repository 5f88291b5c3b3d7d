#!/usr/bin/env bash
# cmake --install into a fresh prefix: the three programs in bin, stripped and
# answering --version, the page generator beside tilberon; the three manual
# pages in share/man/man1, compressed, with the version written in.
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d /tmp/tilberon-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
bad() { echo "FAIL $*"; fail=1; }
for p in tilberon tilbero1 tilberon-normalise; do
  f=$prefix/bin/$p
  [ -x "$f" ] || { bad "$f missing or not executable"; continue; }
  if readelf -S "$f" | grep -qE '\.symtab|\.debug_'; then bad "$p is not stripped"; fi
  [ "$("$f" --version </dev/null)" = "$p $version" ] || bad "$p --version"
  page=$prefix/share/man/man1/$p.1.gz
  [ -f "$page" ] || { bad "$page missing"; continue; }
  text=$(gzip -dc "$page")
  grep -q '^\.TH ' <<<"$text" || bad "$p.1: no .TH line"
  grep -q "TILBERON $version" <<<"$text" || bad "$p.1: no version"
  grep -q '@PROJECT_VERSION@' <<<"$text" && bad "$p.1: version not written in"
  for section in NOM SYNOPSIS DESCRIPTION FICHIERS 'CODE DE RETOUR'; do
    grep -q "^\.SH $section" <<<"$text" || bad "$p.1: no section $section"
  done
done
# Nothing else installed.
others=$(cd "$prefix" && find . -type f ! -path './bin/*' ! -path './share/man/man1/*')
[ -z "$others" ] || bad "unexpected files: $others"
exit $fail
