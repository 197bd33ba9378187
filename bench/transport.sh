#!/usr/bin/env bash
# Bridge transport benchmark: small calls per second and a large download through the page,
# against curl on the same URL. Usage: [ROUNDS=3] bench/transport.sh <host-binary> [MiB, default 200]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [MiB]}")
TAMORLINK_DIRECT_CHANNEL=1 TAMORLINK_HOST="$host" exec "$here/../testing/with-display.sh" node "$here/transport.mjs" "${2:-200}"
