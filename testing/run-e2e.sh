#!/usr/bin/env bash
# Runs the end-to-end tests against a built host program. Usage: testing/run-e2e.sh <host-binary> [test files, relative to testing/]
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
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(e2e/)
TAMORLINK_HOST="$host" exec "$here/with-display.sh" node --test --test-concurrency=1 "${files[@]}"
