#!/usr/bin/env bash
# The holes PipeWire's ALSA layer leaves in the program's output beside a trivial ALSA client's in the same graph, as on
# a desktop without pipewire-jack: the built application starts on a private PipeWire (tests/support/private-pipewire-
# run.sh) on ALSA's "default" (a setup saved there), and Play is pressed on the setup
# screen; aplay plays a tone that never crosses zero through the same layer beside it. At each quantum (64, 256, 1024),
# without and then with busy loops on every core, a recorder in the graph (jack_holes record, through pw-jack: it
# only listens) counts for the measuring time the runs of exact zeros in each stream's output, and the share of one
# core each process took, and each of their threads with its wake-ups a second, is read from /proc. Then PipeWire is
# restarted, each time timed until the program's stream plays into the graph again.
# With the route "jack" the same program plays on PipeWire's JACK instead (a first start under pw-jack, no setup
# saved), measured the same way beside the same aplay: what the ALSA route costs is read against the JACK route's
# plus a trivial ALSA client's.
# Usage: measure-alsa-holes.sh [application] [seconds, default 30] [busy loops, default 2 per core; 0: none]
#                              [route: alsa or jack, default alsa] [restarts, default 10]
# Needs aplay (alsa-utils) and the jack_holes tool: scripts/build.sh release tarvolen_jack_holes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/release/app/TarvolenApp_artefacts/Release/Standalone/Tarvolen}
seconds=${2:-30}
loops=${3:-$(( 2 * $(nproc) ))}
route=${4:-alsa}
restarts=${5:-10}
holes=${JACK_HOLES:-$root/build/release/bench/jack_holes}
[ -x "$app" ] || { echo "no application at $app (scripts/build.sh release TarvolenApp_Standalone)" >&2; exit 1; }
[ -x "$holes" ] || { echo "no jack_holes at $holes (scripts/build.sh release tarvolen_jack_holes)" >&2; exit 1; }

if [ -z "${PRIVATE_PIPEWIRE:-}" ]; then
  wrap=()
  [ "$route" = jack ] && wrap=(--pw-jack)
  exec bash "$root/tests/support/private-pipewire-run.sh" ${wrap[@]+"${wrap[@]}"} bash "$0" "$app" "$seconds" "$loops" "$route" "$restarts"
fi
# The route is the player's saved choice: PipeWire's JACK is there to be reached, as it is not on a desktop without
# pipewire-jack, where this route is a first start's.
default='Default ALSA Output (currently PipeWire Media Server)'
mkdir -p "$HOME/.config"
[ "$route" = jack ] || cat >"$HOME/.config/Tarvolen.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="$default" audioInputDeviceName="$default"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
SETTINGS

source "$root/tests/support/jack-app.sh" # make_scratch, await_window, stop_app
make_scratch tarvolen-alsa-holes
for tool in Xvfb xdotool xwininfo pw-metadata pw-jack aplay python3 pgrep; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# The tone, at 0.25 +- 0.1 of full scale: never an exact zero; ten seconds of it played over and over into one aplay.
python3 - "$work/tone.raw" <<'EOF'
import math, struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(struct.pack("<hh", v, v) for v in (int((0.25 + 0.1 * math.sin(0.0576 * i)) * 32767) for i in range(48000 * 10))))
EOF

# The share of one core each thread of process $1 took over the last $2 seconds, from its utime and stime, with its
# wake-ups a second (voluntary switches) and its scheduling where real-time, the busiest first: what the stream's own
# thread costs beside the sound server's threads in the process (its plug-in's per PCM, its JACK library's) and the
# message thread. Threads left unnamed carry the process's name; the message thread is the process's first.
thread_shares() {
  local tasks=/proc/$1/task
  snapshot() {
    for t in "$tasks"/*; do
      printf '%s %s %s\n' "${t##*/}" "$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null || echo 0)" \
        "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null || echo 0)"
    done
  }
  local before after
  before=$(snapshot)
  sleep "$2"
  after=$(snapshot)
  join <(sort <<<"$before") <(sort <<<"$after") | while read -r id a wa b wb; do
    local name policy
    name=$(cat "$tasks/$id/comm" 2>/dev/null || echo gone)
    [ "$id" = "$1" ] && name="$name, message thread"
    policy=$(chrt -p "$id" 2>/dev/null | awk '/policy/ && !/SCHED_OTHER/ {p = $NF; sub(/^SCHED_/, "", p); sub(/[|].*/, "", p)} /priority/ && p {print " " p " " $NF}')
    awk -v a="$a" -v b="$b" -v wa="$wa" -v wb="$wb" -v t="$(getconf CLK_TCK)" -v s="$2" -v n="$name$policy" \
      'BEGIN { share = 100 * (b - a) / t / s; if (share >= 0.1) printf "%.1f %s, %.0f wake-ups/s\n", share, n, (wb - wa) / s }'
  done | sort -rn | awk '{ share = $1; $1 = ""; printf "%s%s %% (%s)", (NR > 1 ? ", " : ""), share, substr($0, 2) }'
}

# The share of one core process $1 took over the last $2 seconds, from its utime and stime.
cpu_share() {
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0)
  sleep "$2"
  after=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0)
  awk -v a="$before" -v b="$after" -v t="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.1f %%", 100 * (b - a) / t / s }'
}

# The guitar: a tone into the fake interface's feed, which its source plays.
pw-jack "$holes" tone tarvolen-guitar 2>"$work/guitar.log" &
pids+=($!)
for _ in $(seq 100); do pw-jack jack_connect tarvolen-guitar:out "Fake Interface feed:playback_FL" 2>/dev/null && break; sleep 0.1; done

"$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
window=$(await_window $pid 60) || { cat "$work/app.log" >&2; exit 1; }
sleep 3
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
xdotool mousemove $((left + 1215)) $((top + 826)) click 1 # Play

# aplay plays the tone while the measure runs (again should a restart of the server end it), in a process group of
# its own that ends whole with the script: an aplay whose server went away ignores SIGTERM, and outlived the script.
setsid bash -c 'while :; do
    while :; do cat "$1"; done | aplay -q -D default -t raw -f S16_LE -r 48000 -c 2 2>>"$2"
    sleep 0.2
  done' player "$work/tone.raw" "$work/aplay.log" &
player=$!
disown $player
trap 'status=$?; kill -KILL -- -$player 2>/dev/null; end_scratch $status' EXIT

port_of() { { pw-jack jack_lsp 2>/dev/null || true; } | grep -m1 -E "^PipeWire ALSA \[$1\].*Playback:output_FL$" || true; }
program_port() {
  if [ "$route" = jack ]; then
    { pw-jack jack_lsp 2>/dev/null || true; } | grep -m1 -E "^Tarvolen:out_1$" || true
  else
    port_of Tarvolen
  fi
}
measure() {
  local quantum=$1 label=$2 program trivial aplay_pid
  pw-metadata -n settings 0 clock.force-quantum "$quantum" >/dev/null
  sleep 5 # the program follows the graph's cycle within a second or two, opening its stream again
  program=$(program_port)
  trivial=$(port_of aplay)
  aplay_pid=$(pgrep -x aplay | while read -r candidate; do
                [ "$(ps -o ppid= -p "$candidate" 2>/dev/null | tr -d ' ')" = "$player" ] && echo "$candidate"; done | head -1 || true)
  if [ -z "$program" ] || [ -z "$trivial" ] || [ -z "$aplay_pid" ]; then
    echo "quantum $quantum, $label: a stream is missing (program \"$program\", aplay \"$trivial\")"
    return
  fi
  cpu_share $pid "$seconds" >"$work/cpu-app" &
  local shares=($!)
  cpu_share "$aplay_pid" "$seconds" >"$work/cpu-aplay" &
  shares+=($!)
  thread_shares $pid "$seconds" >"$work/cpu-threads" &
  shares+=($!)
  thread_shares "$aplay_pid" "$seconds" >"$work/cpu-aplay-threads" &
  shares+=($!)
  echo "quantum $quantum, $route route, $label, $seconds s:"
  pw-jack "$holes" record "$seconds" "$program" "$trivial" 2>/dev/null | sed 's/^/  /'
  wait "${shares[@]}"
  echo "  CPU: the program $(cat "$work/cpu-app"), aplay $(cat "$work/cpu-aplay")"
  echo "  the program's threads: $(cat "$work/cpu-threads")"
  echo "  aplay's threads: $(cat "$work/cpu-aplay-threads")"
}

for quantum in 64 256 1024; do measure $quantum "no busy loops"; done
if [ "$loops" -gt 0 ]; then
  busy=()
  for _ in $(seq "$loops"); do
    ( while :; do :; done ) &
    busy+=($!)
  done
  pids+=("${busy[@]}")
  for quantum in 64 256 1024; do measure $quantum "$loops busy loops"; done
  kill "${busy[@]}" 2>/dev/null || true
fi
pw-metadata -n settings 0 clock.force-quantum 256 >/dev/null

# Restarts of PipeWire while playing, each timed from the restart's start until the program's stream is in the
# graph again; the program's output waits for Play after a loss, which the screen is clicked for.
for restart in $(seq "$restarts"); do
  started=$(date +%s.%N)
  $PRIVATE_PIPEWIRE_RESTART
  pw-metadata -n settings 0 clock.force-quantum 256 >/dev/null
  back=""
  for _ in $(seq 300); do
    [ -n "$(program_port)" ] && { back=$(date +%s.%N); break; }
    sleep 0.1
  done
  if [ -n "$back" ]; then
    echo "restart $restart: the program's stream back after $(awk -v a="$started" -v b="$back" 'BEGIN { printf "%.2f", b - a }') s"
  else
    echo "restart $restart: not back within 30 s"
  fi
  xdotool mousemove $((left + 1215)) $((top + 826)) click 1
done
stop_app $pid
