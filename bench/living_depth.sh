#!/usr/bin/env bash
# The whole page generator on a line of generations (see
# bench/living_depth_main.cpp) of N / 10 and of N generations, interleaved,
# each on a fresh site. Prints each time, the medians and their ratio
# (goal: at most 15 for 40,000 against 4,000).
#
#   bench/living_depth.sh [BUILD_DIR] [GENERATIONS] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
generations=${2:-40000}
rounds=${3:-3}
work=$(mktemp -d /tmp/living-depth-XXXXXX)
trap 'rm -rf "$work"' EXIT
small=$((generations / 10))
for n in "$small" "$generations"; do
  mkdir -p "$work/$n"
  "$build/bench/living_depth" --gedcom "$n" "$work/$n/GEDCOM.GED"
done

run() {
  local dir=$work/$1
  rm -rf "$dir/site"
  mkdir -p "$dir/site"/{patro,indiv,familles,epoux,epouses}
  printf '<HTML>\r\n<HEAD>\r\n\r\n' > "$dir/site/index.htm"
  sync
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$dir" && "$build/tilbero1" </dev/null >/dev/null)
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
small_times=() large_times=()
for ((i = 1; i <= rounds; i++)); do
  s=$(run "$small") l=$(run "$generations")
  small_times+=("$s") large_times+=("$l")
  printf 'round %d: %d generations %.3f s, %d generations %.3f s\n' "$i" "$small" "$s" "$generations" "$l"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ms=$(median "${small_times[@]}") ml=$(median "${large_times[@]}")
printf 'median: %.3f s and %.3f s, ratio %.1f (goal <= 15)\n' "$ms" "$ml" "$(echo "$ml / $ms" | bc -l)"
