#!/usr/bin/env bash
# Ride recording benchmark, in the real program: storing one accepted position in a ride of 20,000
# coordinates against one of 100, and loading a 20,000-coordinate ride against reading its keys
# straight from the key-value store. Usage: [ROUNDS=5] [SAMPLES=100] bench/ride-recording.sh <host-binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary>}")
TAMORLINK_HOST="$host" exec "$here/../testing/with-display.sh" node "$here/ride-recording.mjs"
