#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
app=$(find "$root/build/release" -type f -name Tarvolen -perm -u+x -path '*Standalone*' 2>/dev/null | head -n 1)
[ -n "$app" ] || { echo "the build made no Tarvolen application" >&2; exit 1; }

# On a PipeWire desktop with no jackd the program reaches PipeWire's own JACK library by itself (as `pw-jack` would):
# the graph's rate and quantum, every interface as JACK ports, no resampling route through ALSA.
server_reachable=""
JACK_NO_START_SERVER=1 timeout 10 jack_lsp > /dev/null 2>&1 && server_reachable=1
pipewire_socket="${PIPEWIRE_RUNTIME_DIR:-${XDG_RUNTIME_DIR:-/run/user/$(id -u)}}/${PIPEWIRE_REMOTE:-pipewire-0}"
[ -S "$pipewire_socket" ] && server_reachable=1

# Without a sound card the window still opens, on the setup screen with no interface and the output muted.
cards=$(grep -c '^ *[0-9]' /proc/asound/cards 2>/dev/null || true)
if [ "${cards:-0}" -eq 0 ] && [ -z "$server_reachable" ]; then
  echo "No sound card and no JACK server: Tarvolen opens on its setup screen without an interface, output muted."
  echo "To hear it without a sound card, start a dummy JACK server first, then run this again:"
  echo "  jackd -d dummy -r 48000 -p 128 &      (jackd -r -d dummy -r 48000 -p 128 & where real-time is refused)"
fi
exec "$app" "$@"
