#!/usr/bin/env bash
# Runs the end-to-end tests against a built host program.
# Usage: testing/run-e2e.sh <host-binary> [test files or folders, relative to testing/]
#
# Test files run in parallel, each on an X server of its own and, where the machine allows it
# (root with unshare), in a network namespace of its own: tests that need a fixed loopback port
# (the sync fake on 443) then never meet each other. TAMORLINK_E2E_JOBS sets how many at once.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-host-binary> [test files]" >&2
  exit 2
fi
host=$(realpath "$1")
if [ ! -x "$host" ]; then
  echo "no host program at $host: build it first (make host)" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox WebKitWebDriver xdotool wmctrl node; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 2; }
done
if [ ! -d "$here/node_modules/selenium-webdriver" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi

cd "$here"
shift
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(e2e/)
files=()
for a in "${args[@]}"; do
  if [ -d "$a" ]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$a" -name '*.test.mjs' | sort)
  else
    files+=("$a")
  fi
done
[ ${#files[@]} -gt 0 ] || { echo "no test files in: ${args[*]}" >&2; exit 2; }

# Set up the test authority once, before the parallel runs ask for it together.
"$here/tls/setup-test-ca.sh" >/dev/null

# A private network namespace per file when we may make one; else all files share loopback and
# run one after another.
isolate=()
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
   unshare -n true 2>/dev/null; then
  isolate=(unshare -n)
fi
cores=$(nproc)
jobs=${TAMORLINK_E2E_JOBS:-$(( cores / 2 > 1 ? cores / 2 : 2 ))}
if [ ${#isolate[@]} -eq 0 ]; then jobs=1; fi

state="$here/.state/e2e"
mkdir -p "$state"
results=$(mktemp -d "${TMPDIR:-/tmp}/tamorlink-e2e-XXXXXX")
trap 'rm -rf "$results"' EXIT

# Inside a fresh namespace: loopback up, plus one documentation address on it, since the webview's
# resolver answers nothing while a machine has loopback addresses only.
net_up() {
  ip link set lo up && ip addr add 192.0.2.1/32 dev lo
}
export -f net_up

run_one() {
  local file=$1 name
  name=$(basename "$file" .test.mjs)
  local artifacts="$state/$name"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  local status=0
  TAMORLINK_HOST="$host" TAMORLINK_E2E_ARTIFACTS="$artifacts" \
    "${isolate[@]}" bash -c '[ -z "$1" ] || net_up; shift; exec "$@"' _ "${isolate[*]}" \
    "$here/with-display.sh" node --test --test-concurrency=1 --test-reporter=spec "$file" \
    >"$results/$name.out" 2>&1 || status=$?
  echo "$status" >"$results/$name.status"
}

started=$(date +%s)
running=0
for f in "${files[@]}"; do
  run_one "$f" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

pass=0 fail=0 skipped=0 failed_files=()
for f in "${files[@]}"; do
  name=$(basename "$f" .test.mjs)
  status=$(cat "$results/$name.status" 2>/dev/null || echo 1)
  echo "=== $f (exit $status)"
  cat "$results/$name.out"
  cp "$results/$name.out" "$state/$name.out"
  p=$(sed -n 's/^ℹ pass \([0-9]*\)$/\1/p' "$results/$name.out" | tail -n 1)
  x=$(sed -n 's/^ℹ fail \([0-9]*\)$/\1/p' "$results/$name.out" | tail -n 1)
  s=$(sed -n 's/^ℹ skipped \([0-9]*\)$/\1/p' "$results/$name.out" | tail -n 1)
  pass=$((pass + ${p:-0})); skipped=$((skipped + ${s:-0}))
  # A file that failed without counting a failed test (a crash before the tests) counts as one.
  if [ "$status" -ne 0 ] && [ "${x:-0}" -eq 0 ]; then x=1; fi
  fail=$((fail + ${x:-0}))
  [ "$status" -eq 0 ] || failed_files+=("$f")
done

echo
echo "End-to-end: ${#files[@]} files, $jobs at a time, $(( $(date +%s) - started )) s."
[ ${#failed_files[@]} -eq 0 ] || echo "Failed files: ${failed_files[*]}"
echo "e2e: $pass passed, $fail failed, $skipped skipped"
[ "$fail" -eq 0 ]
