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
# Support mode talks to the support service, and sends its records to the log intake.
node "$here/support-fake/support-fake.mjs" >"$state/support.log" 2>&1 &
support=$!
node "$here/log-intake/log-intake.mjs" >"$state/log-intake.log" 2>&1 &
intake=$!
stop_fake() {
  kill "$fake" "$tiles" "$support" "$intake" 2>/dev/null || true
  wait "$fake" "$tiles" "$support" "$intake" 2>/dev/null || true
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
# Waits for a helper service's "ready" line, then prints its banner, or why it is missing.
service_banner() {
  local pid=$1 log=$2 missing=$3
  for _ in $(seq 1 50); do
    grep -qx ready "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -qx ready "$log"; then
    sed '/^ready$/q' "$log" | grep -vx ready | sed 's/^/  /'
    echo "  (logged to $log)"
  else
    echo "$missing:" >&2
    cat "$log" >&2
  fi
}
echo "Map tiles:"
service_banner "$tiles" "$state/tile-service.log" "The map tile service did not start; maps show no tiles"
echo "Support mode (approve, reject or end a request on the portal page):"
service_banner "$support" "$state/support.log" "The support service did not start; support requests fail"
service_banner "$intake" "$state/log-intake.log" "The log intake did not start; support mode sends its records nowhere"

"$host"
