#!/usr/bin/env bash
# Document store benchmark: N generated documents (S MiB in all) downloaded eight at a time through
# the client's document store (checked, booked), against curl fetching the same URLs from the same
# fake in the same run. Usage: [ROUNDS=3] bench/documents.sh <host-binary> [N, default 200] [MiB, default 400]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [N] [MiB]}")
TAMORLINK_HOST="$host" exec "$here/../testing/with-display.sh" node "$here/documents.mjs" "${2:-200}" "${3:-400}"
