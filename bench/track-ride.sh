#!/usr/bin/env bash
# Track-ride benchmark, in the real program: one search keystroke over 8,000 stations against a
# plain lower-case filter over the same list, and drawing one new position on a 20,000-point track
# against a 100-point one. Usage: [ROUNDS=5] [SAMPLES=40] bench/track-ride.sh <host-binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary>}")
TAMORLINK_HOST="$host" exec "$here/../testing/with-display.sh" node "$here/track-ride.mjs"
