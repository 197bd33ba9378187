#!/usr/bin/env bash
# Runs after a first synchronisation at several store sizes (a 1 % change, then the almanac
# withdrawn), for one or more builds in turn; see bench/sync-changes.mjs.
# Usage: [SIZES=2000,8000,32000] [WITHDRAW_MAX=8000] [ROUNDS=1] bench/sync-changes.sh <host-binary> [<host-binary> ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
hosts=()
for host in "${@:?usage: $0 <host-binary> [<host-binary> ...]}"; do hosts+=("$(realpath "$host")"); done
BENCH_HOSTS=$(IFS=:; echo "${hosts[*]}")
export BENCH_HOSTS BENCH_SYNC_SCRIPT=sync-changes.mjs
exec "$here/sync.sh" "${hosts[0]}"
