#!/usr/bin/env bash
# Starts the program for a person to try, with the local demo sync server beside it: the server
# is started first and stopped when the program ends. The program itself knows nothing of it;
# the address and credentials to enter are printed before the window opens.
set -euo pipefail
host=${1:-build/tamorlink}
here=$(cd "$(dirname "$0")" && pwd)
state="$here/.state/demo"
mkdir -p "$state"
log="$state/sync-fake.log"
# Positions come from a looping demo track; access starts at "prompt-required".
export TAMORLINK_POSITION_REPLAY="${TAMORLINK_POSITION_REPLAY:-$here/sync-fake/demo-track.jsonl}"

# The demo server needs the test authority trusted and its host name on loopback.
if ! "$here/tls/setup-test-ca.sh"; then
  echo "The demo sync server needs the test certificate authority (see above); starting without it." >&2
  exec "$host"
fi

node "$here/sync-fake/demo.mjs" >"$log" 2>&1 &
fake=$!
# The maps' tiles come from a local tile service; without it the maps show no tiles.
node "$here/tile-service/tile-service.mjs" >"$state/tile-service.log" 2>&1 &
tiles=$!
stop_fake() {
  kill "$fake" "$tiles" 2>/dev/null || true
  wait "$fake" "$tiles" 2>/dev/null || true
}
trap stop_fake EXIT

# Its banner ends with "ready"; the request lines that follow stay in the log.
for _ in $(seq 1 100); do
  grep -qx ready "$log" && break
  kill -0 "$fake" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qx ready "$log"; then
  cat "$log" >&2
  echo "The demo sync server did not start; starting without it." >&2
  stop_fake
  trap - EXIT
  exec "$host"
fi
sed '/^ready$/q' "$log" | grep -vx ready
echo "  (requests are logged to $log)"
for _ in $(seq 1 50); do
  grep -qx ready "$state/tile-service.log" && break
  kill -0 "$tiles" 2>/dev/null || break
  sleep 0.1
done
if grep -qx ready "$state/tile-service.log"; then
  echo "Map tiles: local tile service (requests logged to $state/tile-service.log)"
else
  echo "The map tile service did not start; maps show no tiles:" >&2
  cat "$state/tile-service.log" >&2
fi

"$host"
