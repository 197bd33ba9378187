#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) into
# build-fuzz/ and runs each for a bounded time. Usage: scripts/fuzz.sh [seconds per target] [targets...]
# `make test` runs them for a few seconds; run longer by hand, e.g. scripts/fuzz.sh 600.
# A finding is written to build-fuzz/findings/ and ends the script with a failure.
set -euo pipefail
seconds=${1:-5}
shift || true
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-fuzz"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(page_message scheme_paths path_normaliser url_scope)

command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/install-deps.sh" >&2; exit 2; }
cmake -S "$here/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "${JOBS:-4}" >/dev/null

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  # The committed seeds start the search; what a run adds stays in the build folder.
  if "$build/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "$corpus" "$here/fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
    echo "fuzz $target: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$target.log" | grep -Eo '[0-9]+$') runs, nothing found"
  else
    echo "fuzz $target: FOUND A FAULT (log: $build/$target.log, input in $build/findings/)" >&2
    tail -40 "$build/$target.log" >&2
    status=1
  fi
done
exit $status
