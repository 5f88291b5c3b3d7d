#!/bin/sh
# Runs the normalisation fuzz target for SECONDS (default 300) in JOBS
# processes (default 8, libFuzzer's fork mode), seeded with the small files
# of the shared corpus; new inputs go to BUILD/corpus, crashes to BUILD/.
#   fuzz/run.sh BUILD [SECONDS] [JOBS]
set -eu
build=$(cd "${1:?usage: fuzz/run.sh BUILD [SECONDS] [JOBS]}" && pwd)
seconds=${2:-300}
jobs=${3:-8}
here=$(cd "$(dirname "$0")" && pwd)
seeds=$build/seeds
mkdir -p "$build/corpus" "$seeds"
for f in "$here/../../shared/corpus/"*; do
  case $f in *.md) continue ;; esac
  [ "$(wc -c <"$f")" -le 20000 ] && cp "$f" "$seeds/"
done
cd "$build"
exec ./normalise_fuzz -fork="$jobs" -dict="$here/gedcom.dict" -max_len=4096 -max_total_time="$seconds" \
  -print_final_stats=1 corpus seeds
