#!/usr/bin/env bash
# A Play pressed at any moment of the start plays, and the first frame never says there is no interface while the
# confirmed interface's server answers: starts of the built program on a JACK server, each pressed at one moment (the
# window's mapping, its first frame, 100, 300 and 1000 ms after), and starts left unpressed, which must stay silent
# (play-from-the-first-frame.py runs them and prints the table). The server is a dummy jackd of its own ("jack") or a
# private PipeWire with its fake interface, reached through PipeWire's JACK ("pipewire"), the program loading that
# server's library itself; on PipeWire one start more, pressed at its first frame while the server answers with the
# interface still to come, which the start keeps looking for and plays the press on once it comes. Beside it, two busy
# loops per core this script may run on, as a loaded machine: a press kept while the start holds the message thread,
# or lost to it, shows there (TARVOLEN_BUSY_LOOPS sets another count: the suite, whose own tests load the machine,
# adds none).
# Usage: run-application-playing-from-its-first-frame.sh <application> jack|pipewire [starts per moment, default 1]
set -euo pipefail
app=$1
server=$2
starts=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/jack-app.sh" # make_scratch, tied_to_this_shell, stop_process
for tool in Xvfb xwininfo jack_lsp jack_connect jack_metro jack_rec python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
make_scratch tarvolen-first-frame
# A sanitized build checks leaks at exit: see run-application-on-jack.sh.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" JACK_NO_START_SERVER=1 LANG=C.UTF-8

# Black root, no window manager: the window's first frame is the first light drawn where the root was black.
mkdir -p "$work/fb"
tied_to_this_shell Xvfb -displayfd 3 -screen 0 1600x1000x24 -br -fbdir "$work/fb" -nolisten tcp \
  3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

for _ in $(seq "${TARVOLEN_BUSY_LOOPS:-$((2 * $(nproc)))}"); do
  tied_to_this_shell bash -c 'while :; do :; done' &
  pids+=($!)
done

driver=(python3 "$here/play-from-the-first-frame.py" "$app" "$work/fb/Xvfb_screen0" "$work/starts" "$starts" "$server")
mkdir -p "$work/starts"
case $server in
  jack)
    command -v jackd >/dev/null || { echo "jackd is not installed: skipped"; exit 77; }
    export JACK_DEFAULT_SERVER="tarvolen-first-frame-$$"
    tied_to_this_shell jackd -S -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 120); do timeout 10 jack_lsp >/dev/null 2>&1 && break; sleep 0.25; done
    timeout 10 jack_lsp >/dev/null 2>&1 || { echo "the JACK server did not start" >&2; exit 1; }
    "${driver[@]}" ;;
  pipewire)
    # The program reaches PipeWire's JACK by itself; the test's own JACK tools go through pw-jack.
    bash "$here/../support/private-pipewire-run.sh" "${driver[@]}" pw-jack ;;
  *) echo "unknown server $server: jack or pipewire" >&2; exit 2 ;;
esac
