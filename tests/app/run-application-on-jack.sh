#!/usr/bin/env bash
# Starts the built application on the running JACK server under a virtual display of its own, with a fresh
# home folder: waits for the window "Tarvolen" with its client playing on JACK's "system" device at the
# server's 48 kHz and 128 frames, keeps a screenshot, asks it to quit with SIGTERM and checks that it exits
# cleanly with the processor state saved. Usage: run-application-on-jack.sh <application> <artefacts folder>
set -euo pipefail
app=$1
artefacts=$2

export TARVOLEN_JACK_APP_SUPPORT="$(cd "$(dirname "$0")/../support" && pwd)/jack-app.sh"
source "$TARVOLEN_JACK_APP_SUPPORT"
require_jack_server
# Every question to the server is bounded: a stalled server must fail the test with its report, not hold it
# until ctest's own timeout kills it silently.
rate=$(timeout 10 jack_samplerate || true)
[ "$rate" = 48000 ] || { echo "JACK runs at ${rate:-(no answer)} Hz, not 48000" >&2; exit 1; }
[ "$(timeout 10 jack_bufsize | grep -o '^[0-9]*' || true)" = 128 ] || { echo "JACK's buffer is not 128 frames" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-binary-$$-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$artefacts"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music"

# A sanitized build checks leaks at exit; the X libraries JUCE opens and closes at run time keep caches that
# cannot be named for suppression once unloaded, and the leak checks belong to the unit tests anyway.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

cat > "$home/session.sh" <<'INNER'
set -euo pipefail
app=$1; artefacts=$2
"$app" > "$HOME/app.log" 2>&1 &
pid=$!
source "$TARVOLEN_JACK_APP_SUPPORT" # shown, await_window, await_exit, report_failure, stop_app
fail() {
  echo "$1" >&2
  stacks=($pid)
  report_failure "$HOME/app.log" "${TARVOLEN_JACK_LOG:-}"
  stop_app $pid
  exit 1
}
window=$(await_window $pid 30 2>"$HOME/await.log") || fail "$(cat "$HOME/await.log")"
# The window is mapped before its content sizes it: a loaded machine or a sanitized build can show it small
# for a moment.
for _ in $(seq 100); do
  window=$(shown || true)
  geometry=$(xwininfo -id "$window" 2>/dev/null || true)
  width=$(awk '/Width:/ {print $2}' <<<"$geometry")
  height=$(awk '/Height:/ {print $2}' <<<"$geometry")
  [ "$width" = 1320 ] && [ "$height" = 870 ] && break
  sleep 0.1
done
[ "$width" = 1320 ] && [ "$height" = 870 ] || fail "the window's client area is ${width}x${height}, not 1320x870"

# Its JACK client plays on the "system" device: its outputs reach the server's playback ports.
connected=""
until=$((SECONDS + 20))
while [ $SECONDS -lt $until ]; do
  connected=$(timeout 5 jack_lsp -c 2>/dev/null | awk '/^Tarvolen[^ ]*:out_1$/ {getline; print $1}' || true)
  [ "$connected" = system:playback_1 ] && break
  sleep 0.1
done
[ "$connected" = system:playback_1 ] || fail "the application is not playing on JACK's system device"

sleep 1 # the setup screen's first frames
import -window root "$artefacts/tarvolen-on-jack.png" || fail "no screenshot"

kill -TERM $pid
await_exit $pid 30 || fail "the application still ran 30 s after SIGTERM"
[ $status -eq 0 ] || fail "the application exited with $status after SIGTERM"
INNER

xvfb-run -a -s "-screen 0 1600x1000x24" bash "$home/session.sh" "$app" "$artefacts"
settings="$XDG_CONFIG_HOME/Tarvolen.settings"
grep -q 'name="filterState"' "$settings" || { echo "no processor state saved in $settings" >&2; exit 1; }
echo "window, JACK device, screenshot ($artefacts/tarvolen-on-jack.png), clean exit and saved state: all there"
