#!/usr/bin/env bash
# The start's timings inside the page, for a build and optionally a reference build beside it;
# see bench/startup-timeline.mjs.
# Usage: bench/startup-timeline.sh <host-binary> [runs, default 5] [reference host-binary]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [runs] [reference host-binary]}")
reference=${3:+$(realpath "$3")}
TAMORLINK_HOST="$host" "$here/../testing/with-display.sh" node "$here/startup-timeline.mjs" "${2:-5}" ${reference:+"$reference"}
