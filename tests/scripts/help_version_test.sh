#!/usr/bin/env bash
# --help and --version of the three programs: answered on standard output,
# status 0, with no terminal (standard input /dev/null, output a pipe) and no
# file touched in the folder they run in; tilberon still ignores every other
# argument.
set -euo pipefail
bin=$1
version=$2
work=$(mktemp -d /tmp/tilberon-help-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
check() {  # what, expected status, pattern the output must hold, command...
  local what=$1 want=$2 pattern=$3
  shift 3
  local out status=0
  out=$("$@" </dev/null 2>&1) || status=$?
  if [ "$status" != "$want" ] || ! grep -qF -- "$pattern" <<<"$out"; then
    echo "FAIL $what: status $status (wanted $want), output:"
    echo "$out" | head -5
    echo "(looked for: $pattern)"
    fail=1
  fi
  if [ -n "$(ls -A)" ]; then
    echo "FAIL $what: files appeared: $(ls -A)"
    rm -rf ./* ./.[!.]*
    fail=1
  fi
}
for p in tilberon tilbero1 tilberon-normalise; do
  check "$p --version" 0 "$p $version" "$bin/$p" --version
  check "$p --help" 0 "--version" "$bin/$p" --help
done
check "tilberon --help among others" 0 "Usage : tilberon" "$bin/tilberon" foo --help bar
check "tilbero1 --help: what it does" 0 "GEDCOM.GED" "$bin/tilbero1" --help
# Any other argument is ignored: without a terminal tilberon says so, status 1.
check "tilberon with another argument" 1 "terminal" "$bin/tilberon" --bogus
exit $fail
