#!/usr/bin/env bash
# The copy step of opening a document in another application against cp of the same file, in
# the same run. Usage: [ROUNDS=5] bench/open-copy.sh <build-folder> [MiB, default 500]
set -euo pipefail
build=$(realpath "${1:?usage: $0 <build-folder> [MiB]}")
mib=${2:-500}
rounds=${ROUNDS:-5}
bench="$build/open_copy_bench"
[ -x "$bench" ] || { echo "no $bench: build it first (make host)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tl-open-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/data"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/app/data/bench"
cat "$work/app/data/bench" > /dev/null  # both read from the page cache

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cp_times=() host_times=() growth=()
for ((i = 0; i < rounds; i++)); do
  # Alternating order, so neither side always meets a warmer machine.
  for side in $([ $((i % 2)) -eq 0 ] && echo "cp host" || echo "host cp"); do
    if [ "$side" = cp ]; then
      start=$(date +%s.%N)
      cp "$work/app/data/bench" "$work/cp-copy"
      end=$(date +%s.%N)
      rm -f "$work/cp-copy"
      cp_times+=("$(echo "$end - $start" | bc -l)")
    else
      read -r seconds kib < <("$bench" "$work/app" bench)
      host_times+=("$seconds")
      growth+=("$kib")
    fi
  done
done
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
host_median=$(printf '%s\n' "${host_times[@]}" | median)
peak=$(printf '%s\n' "${growth[@]}" | sort -g | tail -1)
printf 'copy of %d MiB, %d rounds\n' "$mib" "$rounds"
printf '  cp:    %.3f s (median)\n' "$cp_median"
printf '  host:  %.3f s (median)\n' "$host_median"
printf '  ratio host/cp: %.2f (target <= 1.2)\n' "$(echo "$host_median / $cp_median" | bc -l)"
printf '  peak memory growth: %.1f MiB (target < 16)\n' "$(echo "$peak / 1024" | bc -l)"
