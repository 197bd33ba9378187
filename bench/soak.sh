#!/usr/bin/env bash
# Memory over a long use of the program against the bare baseline window; see bench/soak.mjs.
# Usage: bench/soak.sh <host-binary> [minutes, default 20]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [minutes]}")
work=$(mktemp -d -t tamorlink-soak.XXXXXX)
trap 'rm -rf "$work"' EXIT
gcc -O2 -Wall -o "$work/bare_webkit" "$here/bare_webkit.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
TAMORLINK_HOST="$host" BARE="$work/bare_webkit" "$here/../testing/with-display.sh" node "$here/soak.mjs" "${2:-20}"
