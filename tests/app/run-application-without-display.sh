#!/usr/bin/env bash
# Without a display the application must say so in one line and fail, not live on with nothing open. Twice: as the
# machine is, and where ":0" answers no one, a server that takes the connection and never replies (a listener on X's
# abstract socket in a network namespace of its own): JUCE opens ":0.0" in DISPLAY's place, and a program that let it
# would hang there. A start that has not ended within 30 s hangs: its thread stacks say where.
# Usage: run-application-without-display.sh <application>
set -uo pipefail
app=$1
source "$(cd "$(dirname "$0")/../support" && pwd)/jack-app.sh" # await_exit, print_stacks
home=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-nodisplay-$$-XXXXXX")
trap 'rm -rf "$home"' EXIT

# Runs the program (after the command given before it, which ends by running what follows it) with DISPLAY unset,
# and checks its end.
start_without_display() {
  local label=$1 pid lines
  shift
  rm -f "$home"/*.log
  "$@" env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" \
    "$app" > "$home/out.log" 2> "$home/err.log" &
  pid=$!
  if ! await_exit $pid 30; then
    echo "$label: still running after 30 s without a display" >&2
    print_stacks $pid
    kill -KILL $pid
    exit 1
  fi
  [ $status -ne 0 ] || { echo "$label: exit status 0 without a display" >&2; exit 1; }
  lines=$(wc -l < "$home/err.log")
  [ "$lines" -eq 1 ] || { echo "$label: expected one error line, got $lines:" >&2; cat "$home/err.log" >&2; exit 1; }
  echo "$label: exit $status: $(cat "$home/err.log")"
}

start_without_display "as the machine is"

# Runs what follows it in a network namespace of its own (as root, or as root of a user namespace of its own) whose
# ":0" takes connections and never answers; the listener goes with the program.
silent_display_zero() {
  local ready="$home/listening"
  rm -f "$ready"
  setpriv --pdeathsig KILL python3 -c '
import socket, sys, time
listener = socket.socket(socket.AF_UNIX)
listener.bind("\0/tmp/.X11-unix/X0")
listener.listen(64)
open(sys.argv[1], "w").close()
time.sleep(3600)' "$ready" &
  for _ in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
  [ -e "$ready" ] || { echo "the silent display did not start" >&2; exit 1; }
  exec "$@"
}
export -f silent_display_zero
export home
if unshare -n true 2>/dev/null; then
  isolated=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  isolated=(unshare -rn)
else
  echo "no network namespace can be made here: the start beside a silent \":0\" is left out"
  exit 0
fi
start_without_display "beside a \":0\" that never answers" "${isolated[@]}" bash -c 'silent_display_zero "$@"' _
