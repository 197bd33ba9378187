#!/usr/bin/env bash
# The main thread's longest block on a page change and a repaint, against the page without shadows;
# see bench/page-change.mjs.
# Usage: bench/page-change.sh <host-binary> [steps, default 10]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [steps]}")
TAMORLINK_HOST="$host" "$here/../testing/with-display.sh" node "$here/page-change.mjs" "${2:-10}"
