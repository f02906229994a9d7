#!/usr/bin/env bash
# What the program costs at rest, screen by screen, the way a player meets it: the built application runs on a
# private dummy JACK server (48 kHz, 128 frames, no signal) under a private Xvfb (software drawing) with a scratch
# home; xdotool clicks through the screens. Each screen prints the whole process's share of one core and, thread by
# thread (every task in /proc/<pid>/task), its share of one core (user and system ticks from .../stat), its wakes a
# second (voluntary context switches from .../status: each is a sleep the thread was woken from) and how often it
# was set aside while it ran (involuntary switches: another task took its core, which a loaded machine does often
# and which wakes nothing), with the total wakes of the threads other than the audio thread (JACK's process thread,
# which its server wakes every period, named "Tarvolen audio"; its every cycle ends with it waking the server's
# thread, which on the same core often takes the core at once and counts as one setting aside a period). The
# resident memory closes each screen. The "main view, meters moving" screen feeds a click track into the input (jack_metro).
# Usage: measure-rest.sh [application] [seconds per screen, default 10]
# With TARVOLEN_MEASURE_SHOTS set to a folder, a screenshot of each screen as measured is kept there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/release/app/TarvolenApp_artefacts/Release/Standalone/Tarvolen}
seconds=${2:-10}
[ -x "$app" ] || { echo "no application at $app (build it: scripts/build.sh release TarvolenApp_Standalone)" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo jackd jack_lsp jack_connect jack_metro; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
source "$root/tests/support/jack-app.sh" # shown, await_window, stop_app

make_scratch tarvolen-measure

# A display and a server of our own: nothing else draws on them or competes for their cycles.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export JACK_DEFAULT_SERVER="tarvolen-measure-$$" JACK_NO_START_SERVER=1
rate=48000 period=128
jackd -r -S -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r $rate -p $period >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_MUSIC_DIR="$work/home/Music"
mkdir -p "$HOME"
"$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
window=$(await_window $pid 60) || { cat "$work/app.log" >&2; exit 1; }

# Clicks at a point of the editor (1320 x 870), wherever the window stands on the screen.
click() {
  local geometry left top
  geometry=$(xwininfo -id "$window")
  left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
  top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
  xdotool mousemove $((left + $1)) $((top + $2)) click 1
  xdotool mousemove 0 0 # no hover highlight left behind
}
# One line a thread of the process: task id, name, CPU ticks (user + system), voluntary and involuntary context
# switches. A thread that ends between the listing and the reading is passed over.
threads() {
  local task name ticks switches
  for task in /proc/$pid/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    ticks=$(sed 's/^.*) //' "$task/stat" 2>/dev/null | awk '{print $12 + $13}') || continue
    switches=$(awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v "\t" n}' "$task/status" 2>/dev/null) || continue
    printf '%s\t%s\t%s\t%s\n' "${task##*/}" "${name// /_}" "$ticks" "$switches"
  done
}
# After two seconds for the screen to settle: the process's and each thread's share of one core, wakes and settings
# aside a second over the measuring time. The audio thread is the one named "Tarvolen audio"; its wakes are left out
# of the total of the others.
share() {
  sleep 2
  threads >"$work/before"
  local start=$(date +%s.%N)
  sleep "$seconds"
  threads >"$work/after"
  local elapsed=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {print e - s}')
  awk -v hz="$(getconf CLK_TCK)" -v s="$elapsed" -v main="$pid" -v rss="$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)" '
    NR == FNR { ticks[$1] = $3; wokenBefore[$1] = $4; setAsideBefore[$1] = $5; next }
    ($1 in ticks) {
      cpu[$1] = 100 * ($3 - ticks[$1]) / hz / s; wakes[$1] = ($4 - wokenBefore[$1]) / s
      setAside[$1] = ($5 - setAsideBefore[$1]) / s; name[$1] = $2
      total += cpu[$1]
      if ($2 == "Tarvolen_audio" && (audio == "" || wakes[$1] > wakes[audio])) audio = $1
    }
    END {
      printf "%.1f %% of a core, %d MB; threads other than audio wake %.0f times a second\n", total, rss / 1024, sumOthers()
      for (t in cpu)
        if (cpu[t] >= 0.05 || wakes[t] + setAside[t] >= 1)
          printf "    %-18s %5.2f %%  %6.0f wakes/s  %5.0f set aside/s%s\n", name[t], cpu[t], wakes[t], setAside[t],
                 t == audio ? "  (audio)" : (t == main ? "  (message)" : "")
      if (audio == "") print "    (no thread named Tarvolen audio: the device is not playing)"
    }
    function sumOthers(   t, n) { for (t in wakes) if (t != audio) n += wakes[t]; return n }
  ' "$work/before" "$work/after"
}
shot=0
report() {
  printf '%-34s %s\n' "$1" "$(share)"
  if [ -n "${TARVOLEN_MEASURE_SHOTS:-}" ]; then
    mkdir -p "$TARVOLEN_MEASURE_SHOTS"
    shot=$((shot + 1))
    import -window root "$TARVOLEN_MEASURE_SHOTS/$shot-${1//[^a-zA-Z]/-}.png" 2>/dev/null || true
  fi
}

# Points of the editor: the setup screen's Play; the main view's header keys (tuner, MIDI, stage view); the
# tuner's and the MIDI screen's "Fechar".
play="1215 826"; tuner="740 33"; midi="790 33"; stage="840 33"; closeTuner="1015 707"; closeMidi="1030 57"

sleep 3 # the first paints and the device opening
report "setup screen"
click $play
report "main view"

# Meters moving: a click track (440 Hz, 200 ms at 120 bpm) into every input port of the application.
jack_metro -n metro -b 120 -f 440 -D 200 -A 0.5 >"$work/metro.log" 2>&1 &
metro=$!
pids+=($metro)
for _ in $(seq 50); do jack_lsp | grep -q '^metro:' && break; sleep 0.1; done
inputs=$(jack_lsp | grep -v -e '^system:' -e '^metro:' | grep -i 'in' || true)
for port in $inputs; do jack_connect "$(jack_lsp | grep '^metro:' | head -n 1)" "$port" || true; done
[ -n "$inputs" ] || echo "no input port of the application to feed the click track into" >&2
report "main view, meters moving"
kill -TERM $metro 2>/dev/null || true
sleep 1 # the meters fall back to rest

click $tuner
report "tuner open (over the main view)"
click $closeTuner
click $midi
report "MIDI screen"
click $closeMidi
click $stage
report "stage view"
stop_app $pid
