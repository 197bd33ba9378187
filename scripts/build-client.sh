#!/usr/bin/env bash
# Builds the web client only when its inputs changed since the last good build: every file of
# client/ outside what builds and tests leave behind, and the installed packages (npm ci
# rewrites node_modules/.package-lock.json). A listing of path, size and modification time is
# kept beside the build output; any difference, a file added or removed included, rebuilds.
# FORCE=1 always builds.
set -euo pipefail
client=$(cd "$(dirname "$0")/../client" && pwd)
stamp="$client/dist/.build-inputs"

inputs() {
  cd "$client"
  find . \( -path ./node_modules -o -path ./dist -o -path ./.angular -o -path ./out-tsc -o -path ./coverage \
      -o -path ./.vitest-attachments -o -name __screenshots__ \) -prune -o -type f -printf '%p %s %T@\n'
  find node_modules/.package-lock.json -printf '%p %s %T@\n' 2>/dev/null || true
}

current=$(inputs | LC_ALL=C sort)
if [ "${FORCE:-0}" != 1 ] && [ -f "$stamp" ] && [ -f "$client/dist/browser/index.html" ] &&
   [ "$current" = "$(cat "$stamp")" ]; then
  echo "client: up to date"
  exit 0
fi
rm -f "$stamp"
(cd "$client" && npm run build)
printf '%s\n' "$current" >"$stamp"
