#!/bin/sh
# Runs a fuzz target of BUILD for SECONDS (default 300) in JOBS processes
# (default 8, libFuzzer's fork mode), with its seeds and dictionary; new
# inputs go to BUILD/TARGET-corpus, crashes to BUILD/. The GEDCOM targets
# are seeded with the small files of the shared corpus too, when it is
# there.
#   fuzz/run.sh BUILD normalise|gedcom_reader|dates|thumbnail [SECONDS] [JOBS]
set -eu
usage="usage: fuzz/run.sh BUILD normalise|gedcom_reader|dates|thumbnail [SECONDS] [JOBS]"
build=$(cd "${1:?$usage}" && pwd)
target=${2:?$usage}
seconds=${3:-300}
jobs=${4:-8}
here=$(cd "$(dirname "$0")" && pwd)
seeds=$build/$target-seeds
mkdir -p "$build/$target-corpus" "$seeds"
corpus_seeds() {
  for f in "$here/../../shared/corpus/"*; do
    [ -f "$f" ] || continue
    case $f in *.md) continue ;; esac
    [ "$(wc -c <"$f")" -le 20000 ] && cp "$f" "$seeds/"
  done
  return 0
}
case $target in
  normalise) corpus_seeds; set -- -dict="$here/gedcom.dict" -max_len=4096 ;;
  gedcom_reader) corpus_seeds; cp "$here/reader_seeds/"* "$seeds/"; set -- -dict="$here/gedcom.dict" -max_len=8192 ;;
  dates) cp "$here/date_seeds/"* "$seeds/"; set -- -dict="$here/dates.dict" -max_len=128 ;;
  thumbnail) cp "$here/thumbnail_seeds/"* "$seeds/"; set -- -max_len=8192 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
cd "$build"
exec "./${target}_fuzz" -fork="$jobs" "$@" -max_total_time="$seconds" -print_final_stats=1 "$target-corpus" "$seeds"
