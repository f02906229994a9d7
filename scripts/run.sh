#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
app=$(find "$root/build/release" -type f -name Tarvolen -perm -u+x -path '*Standalone*' 2>/dev/null | head -n 1)
if [ -z "$app" ]; then
  echo "The engine, rig, block, catalogue and processor libraries are built; the Tarvolen application window is not there yet (see README.md)."
  exit 0
fi
exec "$app" "$@"
