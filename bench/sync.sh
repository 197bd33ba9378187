#!/usr/bin/env bash
# First synchronisation benchmark: the program synchronises a generated set (N documents, S MiB in
# all) from the sync fake, timed by the fake from the stolen-device check to the finish, against curl
# fetching the same manifest and documents eight at a time from the same fake, in alternating rounds.
# The fake needs port 443: as root the benchmark runs in a network namespace of its own.
# Usage: [ROUNDS=3] bench/sync.sh <host-binary> [N, default 2000] [MiB, default 500]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "${1:?usage: $0 <host-binary> [N] [MiB]}")
"$here/../testing/tls/setup-test-ca.sh" >/dev/null
# BENCH_SYNC_SCRIPT names another script of this folder that needs the same set-up.
command=("$here/../testing/with-display.sh" node "$here/${BENCH_SYNC_SCRIPT:-sync.mjs}" "${2:-2000}" "${3:-500}")
export TAMORLINK_HOST="$host"
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && unshare -n true 2>/dev/null; then
  # Loopback up, plus one documentation address, since the webview's resolver answers nothing
  # while a machine has loopback addresses only.
  exec unshare -n bash -c 'ip link set lo up && ip addr add 192.0.2.1/32 dev lo && exec "$@"' _ "${command[@]}"
fi
exec "${command[@]}"
