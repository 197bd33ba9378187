#!/usr/bin/env bash
# The script heap and the page's elements against the web process's memory; see bench/heap.mjs.
# Usage: bench/heap.sh <host-binary> [checkpoints, default 5,25,45] [round: all|toggle|entries|drive|idle]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [checkpoints] [round]}")
TAMORLINK_HOST="$host" "$here/../testing/with-display.sh" node "$here/heap.mjs" "${2:-5,25,45}" "${3:-all}"
