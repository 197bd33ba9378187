#!/usr/bin/env bash
# Starts the program for a person to try. The local demo services join here as they are built.
set -euo pipefail
host=${1:-build/tamorlink}
exec "$host"
