#!/usr/bin/env bash
# The page generator on a generated tree of 100,000 individuals, timed side
# by side with `cp -r` of the finished site folder, interleaved, in one run.
# Prints each time, the medians, their ratio (goal: at most 1.3), two
# re-runs over each round's finished site against the first run: with
# nothing changed (goal: at most 0.05), and after one person's given name
# changed in GEDCOM.GED, another person each round (goal: at most 0.1); the
# generator's peak memory (goal: under 1 GB) and the largest page and the
# largest file of the relationship finder.
#
#   bench/pagegen_bench.sh [--note-mb M | --tiny] [BUILD_DIR] [INDIVIDUALS] [ROUNDS]
#
# BUILD_DIR defaults to build (it needs tilbero1, bench/pagegen_gen and
# bench/gen_gedcom). The memory modes time only the generator, each round
# on a fresh site, and print its peak memory (minimum, median, maximum):
# --note-mb M, a tree of INDIVIDUALS (default 3,000) whose first person
# cites one note of M megabytes (goal for 100: under 600 MB); --tiny,
# INDIVIDUALS (default 10,000,000) records of two lines ("0 @12@ INDI",
# "1 SEX M"), shuffled.
# With PAGEGEN_BASE=OTHER/tilbero1 (another build, say of the commit before
# a change), each round of the full mode also times that one on a fresh
# site, in turn, and the medians of the two first runs are compared, in
# elapsed and in processor time: what the change costs.
set -euo pipefail
mode=full note_mb=0
case "${1:-}" in
  --note-mb) mode=note note_mb=$2; shift 2 ;;
  --tiny) mode=tiny; shift ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
case $mode in
  full) individuals=${2:-100000} ;;
  note) individuals=${2:-3000} ;;
  tiny) individuals=${2:-10000000} ;;
esac
rounds=${3:-5}
work=$(mktemp -d /tmp/pagegen-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

case $mode in
  tiny) "$build/bench/gen_gedcom" --tiny --individuals "$individuals" "$work/GEDCOM.GED" ;;
  *) "$build/bench/pagegen_gen" --individuals "$individuals" --note-mb "$note_mb" "$work/GEDCOM.GED" ;;
esac
echo "GEDCOM.GED: $(stat -c %s "$work/GEDCOM.GED") bytes"

# The site folder as TILBERON leaves it: its folders in small letters and
# the home page.
fresh_site() {
  rm -rf "$work/site" "$work/copy" "$work/SITE.PAG"
  mkdir -p "$work/site"/{patro,indiv,familles,epoux,epouses}
  printf '<HTML>\r\n<HEAD>\r\n\r\n' > "$work/site/index.htm"
}

now() { date +%s.%N; }
# One run of tilbero1 (or of the program given) in the work folder: its
# time in run_time, its processor time (user + system) in run_cpu, its peak
# memory (kB) in run_rss.
run_generator() {
  local t0 t1
  t0=$(now)
  (cd "$work" && /usr/bin/time -f '%M %U %S' -o "$work/rss" "${1:-$build/tilbero1}" </dev/null >/dev/null)
  t1=$(now)
  run_rss=$(awk '{print $1}' "$work/rss") run_cpu=$(awk '{print $2 + $3}' "$work/rss")
  run_time=$(echo "$t1 - $t0" | bc -l)
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

if [[ $mode != full ]]; then
  times=() peaks=()
  for ((i = 1; i <= rounds; i++)); do
    fresh_site
    sync
    run_generator
    times+=("$run_time") peaks+=("$run_rss")
    printf 'round %d: tilbero1 %.3f s, peak %d kB\n' "$i" "$run_time" "$run_rss"
  done
  lo=$(printf '%s\n' "${peaks[@]}" | sort -n | head -1) hi=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
  mp=$(median "${peaks[@]}")
  printf 'time: median %.3f s (%.3f to %.3f)\n' "$(median "${times[@]}")" \
    "$(printf '%s\n' "${times[@]}" | sort -g | head -1)" "$(printf '%s\n' "${times[@]}" | sort -g | tail -1)"
  printf 'peak memory of tilbero1: median %.1f MB (%.1f to %.1f)' "$(echo "$mp / 1024" | bc -l)" \
    "$(echo "$lo / 1024" | bc -l)" "$(echo "$hi / 1024" | bc -l)"
  if [[ $mode == note ]]; then
    printf ', against the note of %d MB (goal < 600 MB at 100)\n' "$note_mb"
  else
    printf ', %.0f bytes a record\n' "$(echo "$mp * 1024 / $individuals" | bc -l)"
  fi
  printf 'site: %d files\n' "$(find "$work/site" -type f | wc -l)"
  exit 0
fi

gen_times=() cp_times=() base_times=() gen_cpu=() base_cpu=() peak=0
rerun_times=() changed_times=()
cp "$work/GEDCOM.GED" "$work/GEDCOM.orig"
names=$(grep -ac '^1 NAME ' "$work/GEDCOM.orig")
# The tree with the given name of one person changed: the Nth of the
# names, spread over the file by the round.
change_name() {
  local n=$(( ($1 * 7919) % names + 1 ))
  LC_ALL=C awk -v n="$n" '/^1 NAME / && ++k == n { sub(/^1 NAME /, "1 NAME Xavier ") } { print }' \
    "$work/GEDCOM.orig" > "$work/GEDCOM.GED"
}
base=${PAGEGEN_BASE:-}
# The other build's run, before this one's in odd rounds and after it in
# even ones, so that neither always follows the other.
base_run() {
  [ -n "$base" ] || return 0
  fresh_site
  sync
  run_generator "$base"
  base_times+=("$run_time") base_cpu+=("$run_cpu")
  printf 'round %d: base tilbero1 %.3f s (processor %.2f s)\n' "$i" "$run_time" "$run_cpu"
}
for ((i = 1; i <= rounds; i++)); do
  (( i % 2 )) && base_run
  fresh_site
  sync
  run_generator
  g=$run_time rss=$run_rss
  gen_cpu+=("$run_cpu")
  (( rss > peak )) && peak=$rss
  sync
  t2=$(now)
  cp -r "$work/site" "$work/copy"
  t3=$(now)
  c=$(echo "$t3 - $t2" | bc -l)
  gen_times+=("$g") cp_times+=("$c")
  printf 'round %d: tilbero1 %.3f s (processor %.2f s, peak %d kB), cp -r %.3f s\n' "$i" "$g" "${gen_cpu[-1]}" "$rss" "$c"
  rm -rf "$work/copy"
  # Over the site just made: the same tree (no file is rewritten), then one
  # given name changed.
  sync
  run_generator
  rerun_times+=("$run_time")
  (( run_rss > peak )) && peak=$run_rss
  change_name "$i"
  sync
  run_generator
  changed_times+=("$run_time")
  (( run_rss > peak )) && peak=$run_rss
  cp "$work/GEDCOM.orig" "$work/GEDCOM.GED"
  printf 'round %d: re-run unchanged %.3f s, re-run after one name changed %.3f s\n' "$i" "${rerun_times[-1]}" \
    "${changed_times[-1]}"
  (( i % 2 )) || base_run
done
# The last site is this build's.
if [ -n "$base" ] && (( rounds % 2 == 0 )); then
  fresh_site
  run_generator
fi
mg=$(median "${gen_times[@]}") mc=$(median "${cp_times[@]}")
files=$(find "$work/site" -type f | wc -l)
size=$(du -sk "$work/site" | cut -f1)
printf 'site: %d files, %d kB\n' "$files" "$size"
printf 'median: tilbero1 %.3f s, cp -r %.3f s, ratio %.2f (goal <= 1.3)\n' "$mg" "$mc" "$(echo "$mg / $mc" | bc -l)"
if [ -n "$base" ]; then
  mb=$(median "${base_times[@]}") mbc=$(median "${base_cpu[@]}") mgc=$(median "${gen_cpu[@]}")
  printf 'against %s: %.3f s, this build %+.1f %%; processor time %.2f s against %.2f s, %+.1f %%\n' "$base" "$mb" \
    "$(echo "($mg / $mb - 1) * 100" | bc -l)" "$mgc" "$mbc" "$(echo "($mgc / $mbc - 1) * 100" | bc -l)"
fi
mr=$(median "${rerun_times[@]}") mn=$(median "${changed_times[@]}")
printf 're-run unchanged: %.3f s, against the first run %.3f (goal <= 0.05)\n' "$mr" "$(echo "$mr / $mg" | bc -l)"
printf 're-run after one name changed: %.3f s (%.3f to %.3f), against the first run %.3f (goal <= 0.1)\n' "$mn" \
  "$(printf '%s\n' "${changed_times[@]}" | sort -g | head -1)" "$(printf '%s\n' "${changed_times[@]}" | sort -g | tail -1)" \
  "$(echo "$mn / $mg" | bc -l)"
find "$work/site" -type f \( -name '*.htm' -o -name '*.html' \) -printf '%s %P\n' | sort -n | tail -1 | awk '{printf "largest page: %s, %d bytes\n", $2, $1}'
find "$work/site" -type f ! -name '*.htm' ! -name '*.html' -printf '%s %P\n' | sort -n | tail -1 | awk '{printf "largest other file: %s, %d bytes\n", $2, $1}'
if [ -d "$work/site/parente" ]; then
  find "$work/site/parente" -type f -printf '%s %P\n' | sort -n | tail -1 |
    awk '{printf "largest file of the relationship finder: parente/%s, %d bytes (goal <= 500 kB)\n", $2, $1}'
fi
printf 'peak memory of tilbero1: %.1f MB (goal < 1024 MB), %.0f bytes a person (goal <= 1536 at 300,000)\n' \
  "$(echo "$peak / 1024" | bc -l)" "$(echo "$peak * 1024 / $individuals" | bc -l)"
