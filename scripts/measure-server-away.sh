#!/usr/bin/env bash
# The message thread's share of a core while the JACK server the program played on is away: the built application
# starts on a server of its own (a dummy jackd under its own name, or a private PipeWire under pw-jack), Play is
# pressed, the server is stopped, and the main thread's user and system time (/proc/<pid>/task/<pid>/stat) is read
# over the measuring time, from 3 s after the stop. With TARVOLEN_MEASURE_SERVER_STAYS set, the server is left
# running: the same thread's share while the program plays, for comparison.
# Usage: measure-server-away.sh jackd|pipewire [application] [seconds, default 20]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server=${1:?jackd or pipewire}
app=${2:-$root/build/release/app/TarvolenApp_artefacts/Release/Standalone/Tarvolen}
seconds=${3:-20}
[ -x "$app" ] || { echo "no application at $app (scripts/build.sh release Tarvolen)" >&2; exit 1; }

if [ "$server" = pipewire ] && [ -z "${PRIVATE_PIPEWIRE:-}" ]; then
  exec bash "$root/tests/support/private-pipewire-run.sh" --pw-jack bash "$0" "$server" "$app" "$seconds"
fi

source "$root/tests/support/jack-app.sh" # make_scratch, await_window, stop_process
make_scratch tarvolen-away
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

if [ "$server" = jackd ]; then
  export JACK_DEFAULT_SERVER="tarvolen-away-$$" JACK_NO_START_SERVER=1
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
  jackd=$!
  pids+=($jackd)
  for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
fi

"$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
stacks+=($pid)
window=$(await_window $pid 60)
sleep 3
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
xdotool mousemove $((left + 1215)) $((top + 826)) click 1 # Play
sleep 2

if [ -n "${TARVOLEN_MEASURE_SERVER_STAYS:-}" ]; then
  server="$server (staying)"
elif [ "$server" = jackd ]; then
  stop_process "$jackd" 10
else
  $PRIVATE_PIPEWIRE_STOP
fi
sleep 3

ticks() { awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v server="$server" \
  'BEGIN { printf "%s stopped: message thread %.1f %% of a core over %d s\n", server, 100 * t / hz / s, s }'
