#!/usr/bin/env bash
# When its X server goes away under it, the application must save its state and end as on SIGTERM: not exit on
# the spot from inside Xlib, and not hang. Runs it under a virtual display of its own, kills that display once
# the window is up, and checks the exit status and the saved processor state.
# Usage: run-application-losing-its-display.sh <application>
set -uo pipefail
app=$1
source "$(cd "$(dirname "$0")/../support" && pwd)/jack-app.sh" # await_window, await_exit, report_failure, stop_process

home=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-displayloss-$$-XXXXXX")
xvfb=""
pid=""
cleanup() {
  [ -z "$pid" ] || stop_process "$pid" 1
  [ -z "$xvfb" ] || stop_process "$xvfb" 5
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" # see run-application-on-jack.sh

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp > "$home/xvfb.log" 2>&1 3> "$home/display" &
xvfb=$!
for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.1; done
[ -s "$home/display" ] || { echo "Xvfb did not start" >&2; cat "$home/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$home/display")"

"$app" > "$home/app.log" 2>&1 &
pid=$!
fail() {
  echo "$1" >&2
  stacks=($pid)
  report_failure "$home/app.log" "$home/xvfb.log"
  exit 1
}
await_window $pid 60 > /dev/null 2> "$home/await.log" || fail "$(cat "$home/await.log")"
sleep 1 # the first frames

stop_process "$xvfb" 5
xvfb=""
await_exit $pid 30 || fail "still running 30 s after its display went away"
pid=""
[ $status -eq 0 ] || fail "exited with $status after its display went away"
settings="$XDG_CONFIG_HOME/Tarvolen.settings"
grep -q 'name="filterState"' "$settings" || fail "no processor state saved in $settings"
echo "display gone: clean exit and saved state"
