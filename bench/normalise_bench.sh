#!/bin/bash
# The normalisation against a durable copy of the same file.
#
#   bench/normalise_bench.sh [BUILD_DIR] [INDIVIDUALS] [ROUNDS]
#
# BUILD_DIR is the build folder (default build), INDIVIDUALS the size of the
# generated file (default 1000000: about 330 MB), ROUNDS the number of rounds
# (default 7, at least 5). The file is made once by gen_gedcom in
# $BENCH_DIR (default /tmp/tilberon-bench) and kept for later runs.
#
# Each round runs, one after the other, with the input in the page cache
# and nothing waiting to be written:
#   normalise  tilberon-normalise FILE -o OUT       (OUT flushed to disk, renamed)
#   durable    cat FILE > OUT2 && sync OUT2
#   cat        cat FILE > OUT3
# and prints the medians, the ratios of normalise to durable and to cat,
# and the largest resident set of normalise (from /usr/bin/time -v) against
# the file's size. Goals: normalise at most 1.5 x durable; memory at most
# the file's size plus 100 MB.
set -euo pipefail

build=${1:-build}
individuals=${2:-1000000}
rounds=${3:-7}
work=${BENCH_DIR:-/tmp/tilberon-bench}
normalise=$build/tilberon-normalise
generate=$build/bench/gen_gedcom

[ "$rounds" -ge 5 ] || { echo "at least 5 rounds" >&2; exit 2; }
for p in "$normalise" "$generate"; do
  [ -x "$p" ] || { echo "$p not built (cmake --build $build)" >&2; exit 2; }
done
mkdir -p "$work"
file=$work/bench-$individuals.ged
if [ ! -s "$file" ]; then
  echo "generating $file ..."
  "$generate" --individuals "$individuals" "$file"
fi
size=$(stat -L -c %s "$file")
out=$work/out.ged out2=$work/out2.ged out3=$work/out3.ged
cat "$file" >/dev/null

now() { echo "$EPOCHREALTIME"; }
declare -a t_norm t_durable t_cat rss
for ((r = 1; r <= rounds; r++)); do
  rm -f "$out" "$out2" "$out3"; sync
  a=$(now)
  /usr/bin/time -v -o "$work/time.txt" "$normalise" "$file" -o "$out"
  b=$(now)
  t_norm+=("$(echo "$b - $a" | bc)")
  rss+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")")

  rm -f "$out" "$out2" "$out3"; sync
  a=$(now)
  cat "$file" >"$out2" && sync "$out2"
  b=$(now)
  t_durable+=("$(echo "$b - $a" | bc)")

  rm -f "$out" "$out2" "$out3"; sync
  a=$(now)
  cat "$file" >"$out3"
  b=$(now)
  t_cat+=("$(echo "$b - $a" | bc)")
  printf 'round %d: normalise %.3f s  durable %.3f s  cat %.3f s  rss %d kB\n' \
    "$r" "${t_norm[-1]}" "${t_durable[-1]}" "${t_cat[-1]}" "${rss[-1]}"
done

# The output is looked at once: as many records, every line ended by CR LF.
"$normalise" "$file" -o "$out"
echo "records: input $(grep -c '^0 @[IF]' "$file") output $(grep -c '^0 @[IF]' "$out");" \
  "output lines $(wc -l <"$out"), of which CR LF $(grep -c $'\r$' "$out")"
rm -f "$out" "$out2" "$out3"

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
m_norm=$(median "${t_norm[@]}")
m_durable=$(median "${t_durable[@]}")
m_cat=$(median "${t_cat[@]}")
max_rss=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
echo
echo "file: $file, $size bytes, $(nproc) processors"
printf 'median of %d rounds: normalise %.3f s, durable copy %.3f s, cat %.3f s\n' "$rounds" "$m_norm" "$m_durable" "$m_cat"
awk -v n="$m_norm" -v d="$m_durable" -v c="$m_cat" \
  'BEGIN { printf "normalise / durable copy: %.2f (goal <= 1.5)\nnormalise / cat: %.2f\n", n / d, n / c }'
awk -v r="$max_rss" -v s="$size" \
  'BEGIN { printf "peak resident set: %.1f MB; file %.1f MB; file + 100 MB = %.1f MB (goal: at most that)\n", r / 1024, s / 1048576, s / 1048576 + 100 }'
