#!/usr/bin/env bash
# Search benchmark, in the real program: 20,000 generated entries over every kind of page, a
# scripted run of keystrokes through the real search store against a plain linear filter.
# Usage: [ENTRIES=20000] [ROUNDS=3] bench/search.sh <host-binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary>}")
TAMORLINK_HOST="$host" exec "$here/../testing/with-display.sh" node "$here/search.mjs"
