#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
app=$(find "$root/build/release" -type f -name Tarvolen -perm -u+x -path '*Standalone*' 2>/dev/null | head -n 1)
[ -n "$app" ] || { echo "the build made no Tarvolen application" >&2; exit 1; }

# On a PipeWire desktop with no jackd, PipeWire's own JACK library carries the program's JACK client (pw-jack): the
# graph's rate and quantum, every interface as JACK ports, no resampling route through ALSA.
jack_reachable=""
JACK_NO_START_SERVER=1 timeout 10 jack_lsp > /dev/null 2>&1 && jack_reachable=1
pipewire_socket="${PIPEWIRE_RUNTIME_DIR:-${XDG_RUNTIME_DIR:-/run/user/$(id -u)}}/${PIPEWIRE_REMOTE:-pipewire-0}"
if [ -z "$jack_reachable" ] && [ -S "$pipewire_socket" ] && command -v pw-jack > /dev/null \
  && timeout 10 pw-jack jack_lsp > /dev/null 2>&1; then
  echo "PipeWire runs and jackd does not: Tarvolen starts under pw-jack, on PipeWire's JACK."
  exec pw-jack "$app" "$@"
fi

# Without a sound card the window still opens, on the setup screen with no interface and the output muted.
cards=$(grep -c '^ *[0-9]' /proc/asound/cards 2>/dev/null || true)
if [ "${cards:-0}" -eq 0 ] && [ -z "$jack_reachable" ]; then
  echo "No sound card and no JACK server: Tarvolen opens on its setup screen without an interface, output muted."
  echo "To hear it without a sound card, start a dummy JACK server first, then run this again:"
  echo "  jackd -d dummy -r 48000 -p 128 &      (jackd -r -d dummy -r 48000 -p 128 & where real-time is refused)"
fi
exec "$app" "$@"
