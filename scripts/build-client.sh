#!/usr/bin/env bash
# Builds the web client only when its inputs changed since the last good build: every file of
# client/ outside what builds and tests leave behind, and the installed packages (npm ci
# rewrites node_modules/.package-lock.json). A listing of path, size and modification time is
# kept beside the build output; any difference, a file added or removed included, rebuilds.
# FORCE=1 always builds.
#
# Deployment settings come from the environment and are compiled into the client (README, Build
# settings); unset or empty ones keep the repository's placeholders. A change of them rebuilds too.
#   TAMORLINK_SUPPORT_SERVER_URL, TAMORLINK_SUPPORT_CLIENT_TOKEN,
#   TAMORLINK_REMOTE_LOG_CLIENT_TOKEN, TAMORLINK_REMOTE_LOG_SITE, TAMORLINK_REMOTE_LOG_INTAKE_URL,
#   TAMORLINK_FAVICON_SERVICE_URL, TAMORLINK_RAILWAY_MAP_TILE_URL, TAMORLINK_RAILWAY_MAP_API_KEY
set -euo pipefail
client=$(cd "$(dirname "$0")/../client" && pwd)
stamp="$client/dist/.build-inputs"

inputs() {
  cd "$client"
  find . \( -path ./node_modules -o -path ./dist -o -path ./.angular -o -path ./out-tsc -o -path ./coverage \
      -o -path ./.vitest-attachments -o -name __screenshots__ -o -name '*.generated.ts' \) -prune -o -type f -printf '%p %s %T@\n'
  find node_modules/.package-lock.json -printf '%p %s %T@\n' 2>/dev/null || true
}

# As a JSON object (node does the quoting), handed to the build as one defined constant.
settings=$(node -e '
  const e = process.env;
  const all = {
    supportServerUrl: e.TAMORLINK_SUPPORT_SERVER_URL,
    supportClientToken: e.TAMORLINK_SUPPORT_CLIENT_TOKEN,
    remoteLogClientToken: e.TAMORLINK_REMOTE_LOG_CLIENT_TOKEN,
    remoteLogSite: e.TAMORLINK_REMOTE_LOG_SITE,
    remoteLogIntakeUrl: e.TAMORLINK_REMOTE_LOG_INTAKE_URL,
    faviconServiceUrl: e.TAMORLINK_FAVICON_SERVICE_URL,
    railwayMapTileUrl: e.TAMORLINK_RAILWAY_MAP_TILE_URL,
    railwayMapApiKey: e.TAMORLINK_RAILWAY_MAP_API_KEY,
  };
  process.stdout.write(JSON.stringify(Object.fromEntries(Object.entries(all).filter(([, v]) => v))));')

current=$(inputs | LC_ALL=C sort; printf 'settings %s\n' "$settings")
if [ "${FORCE:-0}" != 1 ] && [ -f "$stamp" ] && [ -f "$client/dist/browser/index.html" ] &&
   [ "$current" = "$(cat "$stamp")" ]; then
  echo "client: up to date"
  exit 0
fi
rm -f "$stamp"
(cd "$client" && npm run build -- --define "TAMORLINK_BUILD_SETTINGS=$settings")
printf '%s\n' "$current" >"$stamp"
