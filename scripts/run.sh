#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
app=$(find "$root/build/release" -type f -name Tarvolen -perm -u+x -path '*Standalone*' 2>/dev/null | head -n 1)
[ -n "$app" ] || { echo "the build made no Tarvolen application" >&2; exit 1; }

# Without a sound card the window still opens, on the setup screen with no interface and the output muted.
cards=$(grep -c '^ *[0-9]' /proc/asound/cards 2>/dev/null || true)
if [ "${cards:-0}" -eq 0 ] && ! JACK_NO_START_SERVER=1 jack_lsp > /dev/null 2>&1; then
  echo "No sound card and no JACK server: Tarvolen opens on its setup screen without an interface, output muted."
  echo "To hear it without a sound card, start a dummy JACK server first, then run this again:"
  echo "  jackd -d dummy -r 48000 -p 128 &      (jackd -r -d dummy -r 48000 -p 128 & where real-time is refused)"
fi
exec "$app" "$@"
