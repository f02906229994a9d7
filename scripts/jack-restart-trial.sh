#!/usr/bin/env bash
# A player's trial of the built program on a private dummy JACK server (run it under xvfb-run): started with no
# server, the server starts while the setup screen waits and Play must play through it; then the server is stopped
# and started three times, each 2 s after the program came back, and each return must come within 10 s; last, a
# click track on the input port nobody chose must not be heard, and on the chosen one it must.
# Usage: xvfb-run -a -s "-screen 0 1600x1200x24" scripts/jack-restart-trial.sh [application]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/release/app/TarvolenApp_artefacts/Release/Standalone/Tarvolen}
source "$root/tests/support/jack-app.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-trial-$$-XXXXXX")
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_MUSIC_DIR="$work/home/Music"
mkdir -p "$HOME"
export JACK_DEFAULT_SERVER="tarvolen-trial-$$" JACK_NO_START_SERVER=1
jp=""
cleanup() { [ -n "${pid:-}" ] && stop_app $pid; [ -n "$jp" ] && kill $jp 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  if kill -0 $pid 2>/dev/null; then echo "program alive"; jack_lsp 2>&1 | head -20; timeout 60 gdb -p $pid -batch -ex "thread apply all bt 12" > "$work/gdb.txt" 2>&1; echo "backtraces in $work/gdb.txt"; else wait $pid; echo "program ended: $?"; fi
  exit 1; }
start_jack() { jackd -r -S -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 >>"$work/jackd.log" 2>&1 & jp=$!; for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && return 0; sleep 0.05; done; fail "jackd did not start"; }
stop_jack() { kill $jp; wait $jp 2>/dev/null; jp=""; }
playing() { jack_lsp -c 2>/dev/null | awk '/^Tarvolen:out_1$/ {getline; print $1}' | grep -qx system:playback_1; }
# seconds until the program plays on the server again, or fail after 10 s
await_playing() { local t0=$(date +%s.%N); for _ in $(seq 200); do playing && { echo "$(date +%s.%N) - $t0" | bc; return 0; }; kill -0 $pid 2>/dev/null || return 1; sleep 0.05; done; return 1; }
click() { local g l t; g=$(xwininfo -id "$window"); l=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$g"); t=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$g"); xdotool mousemove $((l + $1)) $((t + $2)) click 1; xdotool mousemove 0 0; }
play() { click 1215 826; }
# peak of Tarvolen:out_1 over a second, with jack_metro feeding the given input port
peak_with_click_on() {
  jack_metro -n metro -b 1200 -A 0.5 -f 440 -D 40 >/dev/null 2>&1 & local m=$!
  for _ in $(seq 50); do jack_lsp | grep -q '^metro:' && break; sleep 0.05; done
  jack_connect metro:1200_bpm "$1" 2>/dev/null || jack_connect "$(jack_lsp | grep '^metro:' | head -1)" "$1"
  sleep 0.5
  rm -f "$work/rec.wav"; timeout 5 jack_rec -f "$work/rec.wav" -d 1 Tarvolen:out_1 >/dev/null 2>&1
  kill $m; wait $m 2>/dev/null
  python3 -c "
import wave,struct,sys
w=wave.open('$work/rec.wav'); n=w.getnframes(); b=w.readframes(n); sw=w.getsampwidth()
if sw==2: v=struct.unpack('<%dh'%(len(b)//2),b); print(max(abs(x) for x in v)/32768.0)
elif sw==4: v=struct.unpack('<%di'%(len(b)//4),b); print(max(abs(x) for x in v)/2147483648.0)
else: print(-1)"
}

# 1. First start with no server: the setup screen waits; the server starts; Play plays through it.
"$app" >"$work/app.log" 2>&1 & pid=$!
window=$(await_window $pid 60) || fail "no window"
sleep 2
start_jack
found=$(await_playing) || fail "server started while the setup screen waits: not found within 10 s"
sleep 0.5; play; sleep 1
peak_in1=$(peak_with_click_on Tarvolen:in_1)
echo "found after ${found}s; chosen input peak $peak_in1"
python3 -c "import sys; sys.exit(0 if $peak_in1 > 0.01 else 1)" || fail "Play does not play through the found interface"

# 2. Three stops and starts while it plays, each 2 s after the last return.
for r in 1 2 3; do
  stop_jack; sleep 1
  kill -0 $pid 2>/dev/null || fail "program ended at loss $r"
  start_jack
  t=$(await_playing) || fail "restart $r: not back within 10 s"
  sleep 0.3; play
  echo "restart $r back after ${t}s"
  sleep 2
done

# 3. A tone on the unchosen port is not heard; on the chosen one it is.
unchosen=$(peak_with_click_on Tarvolen:in_2)
chosen=$(peak_with_click_on Tarvolen:in_1)
echo "peak with a click on in_2: $unchosen, on in_1: $chosen"
python3 -c "import sys; sys.exit(0 if $unchosen < 1e-4 and $chosen > 0.01 else 1)" || fail "unchosen input heard, or chosen not"
kill -0 $pid 2>/dev/null || fail "program ended"
echo PASS
rm -rf "$work"
