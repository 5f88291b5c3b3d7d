#!/bin/bash
# The normalisation against a durable copy of the same file.
#
#   bench/normalise_bench.sh [--tiny] [BUILD_DIR] [RECORDS] [ROUNDS]
#
# BUILD_DIR is the build folder (default build), RECORDS the size of the
# generated file, ROUNDS the number of rounds (default 7, at least 5).
# Without --tiny: RECORDS individuals and their families (default 1000000:
# about 330 MB, shuffled). With --tiny: RECORDS records of two lines, all
# without their "I", so that every one is renamed (default 10000000: about
# 270 MB, shuffled). The file is made once by gen_gedcom in $BENCH_DIR
# (default /tmp/tilberon-bench) and kept for later runs.
#
# Run it pinned to two processors, as the goals are set for:
#   taskset -c 0,1 bench/normalise_bench.sh build
#
# Each round reads the file once (a warm cache), then runs, one after the
# other, each on a fresh output with nothing waiting to be written:
#   normalise  tilberon-normalise FILE -o OUT       (OUT flushed to disk, renamed)
#   durable    cat FILE > OUT2 && sync OUT2
#   cat        cat FILE > OUT3
#   floor      build/bench/gather_floor FILE OUT3: the file read once, then
#              copied in the output's record order on two threads and
#              flushed (what no
#              rewrite of this design can go below; it times itself)
# and prints each round, the minimum and the median of each, the ratios of
# normalise to durable (of the medians, of the minimums, and the median of
# each round's own ratio), of normalise to the floor, and the largest
# resident set of normalise (from /usr/bin/time -v) against the file's size. Goals: normalise at most 1.5 x
# durable for the individuals, 2.0 x for the tiny records; memory at most
# the file's size plus 100 MB.
set -euo pipefail

tiny=0
if [ "${1:-}" = --tiny ]; then
  tiny=1
  shift
fi
build=${1:-build}
if [ $tiny = 1 ]; then records=${2:-10000000}; else records=${2:-1000000}; fi
rounds=${3:-7}
work=${BENCH_DIR:-/tmp/tilberon-bench}
normalise=$build/tilberon-normalise
generate=$build/bench/gen_gedcom
floor=$build/bench/gather_floor

[ "$rounds" -ge 5 ] || { echo "at least 5 rounds" >&2; exit 2; }
for p in "$normalise" "$generate" "$floor" /usr/bin/time; do
  [ -x "$p" ] || { echo "$p missing (cmake --build $build; /usr/bin/time is the package time)" >&2; exit 2; }
done
mkdir -p "$work"
if [ $tiny = 1 ]; then
  file=$work/tiny-$records.ged goal=2.0
else
  file=$work/bench-$records.ged goal=1.5
fi
if [ ! -s "$file" ]; then
  echo "generating $file ..."
  if [ $tiny = 1 ]; then
    "$generate" --tiny --individuals "$records" "$file"
  else
    "$generate" --individuals "$records" "$file"
  fi
fi
size=$(stat -L -c %s "$file")
out=$work/out.ged out2=$work/out2.ged out3=$work/out3.ged

now() { echo "$EPOCHREALTIME"; }
fresh() { rm -f "$out" "$out2" "$out3"; sync; }
declare -a t_norm t_durable t_cat t_floor rss ratio
for ((r = 1; r <= rounds; r++)); do
  cat "$file" >/dev/null
  fresh
  a=$(now)
  /usr/bin/time -v -o "$work/time.txt" "$normalise" "$file" -o "$out"
  b=$(now)
  t_norm+=("$(echo "$b - $a" | bc)")
  rss+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")")

  fresh
  a=$(now)
  cat "$file" >"$out2" && sync "$out2"
  b=$(now)
  t_durable+=("$(echo "$b - $a" | bc)")

  fresh
  a=$(now)
  cat "$file" >"$out3"
  b=$(now)
  t_cat+=("$(echo "$b - $a" | bc)")

  fresh
  t_floor+=("$("$floor" "$file" "$out3" | awk '{for (i = 1; i < NF; i++) if ($i == "total") print $(i + 1)}')")
  ratio+=("$(echo "scale=4; ${t_norm[-1]} / ${t_durable[-1]}" | bc)")
  printf 'round %d: normalise %.3f s  durable %.3f s  cat %.3f s  floor %.3f s  ratio %.2f  rss %d kB\n' \
    "$r" "${t_norm[-1]}" "${t_durable[-1]}" "${t_cat[-1]}" "${t_floor[-1]}" "${ratio[-1]}" "${rss[-1]}"
done

# The output is looked at once: as many records, every line ended by CR LF.
"$normalise" "$file" -o "$out"
echo "records: input $(grep -c '^0 @' "$file") output $(grep -c '^0 @' "$out");" \
  "output lines $(wc -l <"$out"), of which CR LF $(grep -c $'\r$' "$out")"
rm -f "$out" "$out2" "$out3"

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
least() { printf '%s\n' "$@" | sort -g | head -1; }
m_norm=$(median "${t_norm[@]}") n_norm=$(least "${t_norm[@]}")
m_durable=$(median "${t_durable[@]}") n_durable=$(least "${t_durable[@]}")
m_cat=$(median "${t_cat[@]}") n_cat=$(least "${t_cat[@]}")
m_floor=$(median "${t_floor[@]}") n_floor=$(least "${t_floor[@]}")
m_ratio=$(median "${ratio[@]}")
max_rss=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
echo
echo "file: $file, $size bytes; $(nproc) processors for this process"
printf '%d rounds, min / median: normalise %.3f / %.3f s, durable copy %.3f / %.3f s, cat %.3f / %.3f s, floor %.3f / %.3f s\n' \
  "$rounds" "$n_norm" "$m_norm" "$n_durable" "$m_durable" "$n_cat" "$m_cat" "$n_floor" "$m_floor"
awk -v n="$m_norm" -v d="$m_durable" -v nn="$n_norm" -v nd="$n_durable" -v r="$m_ratio" -v c="$m_cat" -v g="$goal" \
  -v f="$m_floor" -v fd="$m_floor" \
  'BEGIN { printf "normalise / durable copy: %.2f of the medians, %.2f of the minimums, %.2f the median of each round'"'"'s (goal <= %s)\nnormalise / cat: %.2f\nnormalise / floor: %.2f; floor / durable copy: %.2f\n", n / d, nn / nd, r, g, n / c, n / f, fd / d }'
awk -v r="$max_rss" -v s="$size" \
  'BEGIN { printf "peak resident set: %.1f MB; file %.1f MB; file + 100 MB = %.1f MB (goal: at most that)\n", r / 1024, s / 1048576, s / 1048576 + 100 }'
