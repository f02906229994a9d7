#!/usr/bin/env bash
# The holes PipeWire's JACK leaves in the program's output under load, beside a trivial JACK client's in the same
# graph: the built application runs under pw-jack on a private PipeWire (tests/support/private-pipewire-run.sh) at a
# forced quantum, with busy loops on every core, a tone played into the fake interface's input and Play pressed on
# the setup screen; a trivial client (jack_holes tone) plays beside it; a recorder (jack_holes record) listens to
# both outputs for the measuring time and prints, for each, the runs of exact zeros (holes) and their length, and the
# scheduling class of each client's process thread.
# Usage: measure-holes.sh [application] [seconds, default 60] [quantum, default 256] [busy loops, default 2 per core]
# With TARVOLEN_MEASURE_NO_RT set, the program and the trivial client run without the right to real-time scheduling
# (CAP_SYS_NICE dropped), as a player's desktop without RTKit gives them; as root they would otherwise both get it.
# Needs the jack_holes tool: scripts/build.sh release tarvolen_jack_holes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/release/app/TarvolenApp_artefacts/Release/Standalone/Tarvolen}
seconds=${2:-60}
quantum=${3:-256}
loops=${4:-$(( 2 * $(nproc) ))}
holes=${JACK_HOLES:-$root/build/release/bench/jack_holes}
[ -x "$app" ] || { echo "no application at $app (scripts/build.sh release TarvolenApp_Standalone)" >&2; exit 1; }
[ -x "$holes" ] || { echo "no jack_holes at $holes (scripts/build.sh release tarvolen_jack_holes)" >&2; exit 1; }

if [ -z "${PRIVATE_PIPEWIRE:-}" ]; then
  exec bash "$root/tests/support/private-pipewire-run.sh" --pw-jack bash "$0" "$app" "$seconds" "$quantum" "$loops"
fi

source "$root/tests/support/jack-app.sh" # make_scratch, await_window, stop_app
make_scratch tarvolen-holes
for tool in Xvfb xdotool xwininfo pw-metadata jack_connect; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

pw-metadata -n settings 0 clock.force-quantum "$quantum" >/dev/null
# The guitar: a tone into the fake interface's feed, which its source plays.
"$holes" tone tarvolen-guitar 2>"$work/guitar.log" &
pids+=($!)
for _ in $(seq 100); do jack_connect tarvolen-guitar:out "Fake Interface feed:playback_FL" 2>/dev/null && break; sleep 0.1; done

# Each step execs the next, so that the process ids kept are the clients' own.
launch=(env)
[ -n "${TARVOLEN_MEASURE_NO_RT:-}" ] && launch=(capsh --drop=cap_sys_nice --inh= -- -c 'exec "$@"' launch)
"${launch[@]}" "$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
window=$(await_window $pid 60) || { cat "$work/app.log" >&2; exit 1; }
sleep 3
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
xdotool mousemove $((left + 1215)) $((top + 826)) click 1 # Play
"${launch[@]}" "$holes" tone tarvolen-tone 2>"$work/tone.log" &
tone=$!
pids+=($tone)
sleep 2

for _ in $(seq "$loops"); do
  ( while :; do :; done ) &
  pids+=($!)
done
echo "quantum $quantum, $loops busy loops, $seconds s:"
for task in /proc/$pid/task/* /proc/$tone/task/*; do
  name=$(cat "$task/comm" 2>/dev/null) || continue
  case "$name" in "Tarvolen audio"|jack_holes|data-loop*) echo "  thread \"$name\": $(chrt -p "${task##*/}" | tr '\n' ' ')" ;; esac
done
[ -n "${TARVOLEN_MEASURE_DEBUG:-}" ] && { jack_lsp -c >&2; import -window root "$TARVOLEN_MEASURE_DEBUG" 2>/dev/null; }
"$holes" record "$seconds" Tarvolen:out_1 tarvolen-tone:out | sed 's/^/  /'
stop_app $pid
