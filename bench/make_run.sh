#!/usr/bin/env bash
# How long `make run` takes to show the window when nothing changed since the last build,
# against starting the built program directly (the least `make run` can cost).
#
#   bench/make_run.sh [runs, default 3]
#
# Both are timed from outside until a visible window titled "Tamor|Link" exists, with fresh
# XDG folders per run; runs alternate. One `make host` first, so the runs find everything built.
# Without a DISPLAY it runs itself under testing/with-display.sh. Run it in a private network
# namespace when other programs may hold port 443 (the demo server of `make run` asks for it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$root/testing/with-display.sh" "$0" "$@"; fi
runs=${1:-3}
cd "$root"
make --no-print-directory host JOBS="${JOBS:-4}" >/dev/null
work=$(mktemp -d -t tamorlink-make-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# time_window <command...>: ms from the start until the window is visible; then stops the command.
time_window() {
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  mkdir -p "$dir"/{data,state,cache,config}
  local t0 pid
  t0=$(now_ms)
  XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state XDG_CACHE_HOME=$dir/cache XDG_CONFIG_HOME=$dir/config \
    setsid "$@" >"$dir/out.log" 2>&1 &
  pid=$!
  local at=-1
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --name '^Tamor.Link$' >/dev/null 2>&1; then
      at=$(($(now_ms) - t0))
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The window is gone before the next run starts.
  for _ in $(seq 300); do xdotool search --name '^Tamor.Link$' >/dev/null 2>&1 || break; sleep 0.01; done
  if [ "$at" -lt 0 ]; then
    echo "no window; output:" >&2
    tail -n 20 "$dir/out.log" >&2
    exit 1
  fi
  echo "$at"
}

make_ms=()
direct_ms=()
for ((i = 0; i < runs; i++)); do
  make_ms+=("$(time_window make --no-print-directory run)")
  direct_ms+=("$(time_window "$root/build/tamorlink")")
  echo "  run $((i + 1)): make run ${make_ms[i]} ms, program alone ${direct_ms[i]} ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
m=$(median "${make_ms[@]}")
d=$(median "${direct_ms[@]}")
awk -v m="$m" -v d="$d" -v runs="$runs" 'BEGIN {
  printf "window visible, median of %d      make run   program alone   make run/alone   make run/3 s\n", runs
  printf "ms                              %9d %15d %16.2f %14.2f\n", m, d, m / d, m / 3000
  printf "{\"runs\":%d,\"make_run_ms\":%d,\"program_ms\":%d,\"ratio_to_program\":%.3f,\"ratio_to_3s\":%.3f}\n", runs, m, d, m / d, m / 3000
}'
