#!/usr/bin/env bash
# The page generator on a generated tree of 100,000 individuals, timed side
# by side with `cp -r` of the finished site folder, interleaved, in one run.
# Prints each time, the medians, their ratio (goal: at most 1.5), a re-run
# over the finished site with nothing changed against the first run (goal:
# at most 0.2), the generator's peak memory (goal: under 1 GB) and the
# largest page.
#
#   bench/pagegen_bench.sh [BUILD_DIR] [INDIVIDUALS] [ROUNDS]
#
# BUILD_DIR defaults to build (it needs tilbero1 and bench/pagegen_gen).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
individuals=${2:-100000}
rounds=${3:-5}
work=$(mktemp -d /tmp/pagegen-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/bench/pagegen_gen" --individuals "$individuals" "$work/GEDCOM.GED"
echo "GEDCOM.GED: $(stat -c %s "$work/GEDCOM.GED") bytes"

# The site folder as TILBERON leaves it: its folders in small letters and
# the home page.
fresh_site() {
  rm -rf "$work/site" "$work/copy" "$work/SITE.PAG"
  mkdir -p "$work/site"/{patro,indiv,familles,epoux,epouses}
  printf '<HTML>\r\n<HEAD>\r\n\r\n' > "$work/site/index.htm"
}

now() { date +%s.%N; }
gen_times=() cp_times=() peak=0
for ((i = 1; i <= rounds; i++)); do
  fresh_site
  sync
  t0=$(now)
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$build/tilbero1" </dev/null >/dev/null)
  t1=$(now)
  rss=$(cat "$work/rss")
  (( rss > peak )) && peak=$rss
  sync
  t2=$(now)
  cp -r "$work/site" "$work/copy"
  t3=$(now)
  g=$(echo "$t1 - $t0" | bc -l) c=$(echo "$t3 - $t2" | bc -l)
  gen_times+=("$g") cp_times+=("$c")
  printf 'round %d: tilbero1 %.3f s (peak %d kB), cp -r %.3f s\n' "$i" "$g" "$rss" "$c"
done
# Re-runs over the last site: the same tree, so no file is rewritten.
rerun_times=()
for ((i = 1; i <= rounds; i++)); do
  sync
  t0=$(now)
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$build/tilbero1" </dev/null >/dev/null)
  t1=$(now)
  rss=$(cat "$work/rss")
  (( rss > peak )) && peak=$rss
  r=$(echo "$t1 - $t0" | bc -l)
  rerun_times+=("$r")
  printf 're-run %d: tilbero1 %.3f s (peak %d kB)\n' "$i" "$r" "$rss"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mg=$(median "${gen_times[@]}") mc=$(median "${cp_times[@]}")
files=$(find "$work/site" -type f | wc -l)
size=$(du -sk "$work/site" | cut -f1)
printf 'site: %d files, %d kB\n' "$files" "$size"
printf 'median: tilbero1 %.3f s, cp -r %.3f s, ratio %.2f (goal <= 1.5)\n' "$mg" "$mc" "$(echo "$mg / $mc" | bc -l)"
mr=$(median "${rerun_times[@]}")
printf 're-run: %.3f s, against the first run %.2f (goal <= 0.2)\n' "$mr" "$(echo "$mr / $mg" | bc -l)"
find "$work/site" -type f \( -name '*.htm' -o -name '*.html' \) -printf '%s %P\n' | sort -n | tail -1 | awk '{printf "largest page: %s, %d bytes\n", $2, $1}'
find "$work/site" -type f ! -name '*.htm' ! -name '*.html' -printf '%s %P\n' | sort -n | tail -1 | awk '{printf "largest other file: %s, %d bytes\n", $2, $1}'
printf 'peak memory of tilbero1: %.1f MB (goal < 1024 MB)\n' "$(echo "$peak / 1024" | bc -l)"
