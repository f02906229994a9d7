#!/usr/bin/env bash
# Without a display the application must say so in one line and fail, not live on with nothing open.
# Usage: run-application-without-display.sh <application>
set -uo pipefail
app=$1
home=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-nodisplay-$$-XXXXXX")
trap 'rm -rf "$home"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" \
  timeout 30 "$app" > "$home/out.log" 2> "$home/err.log"
status=$?
[ $status -ne 124 ] || { echo "still running after 30 s without a display" >&2; exit 1; }
[ $status -ne 0 ] || { echo "exit status 0 without a display" >&2; exit 1; }
lines=$(wc -l < "$home/err.log")
[ "$lines" -eq 1 ] || { echo "expected one error line, got $lines:" >&2; cat "$home/err.log" >&2; exit 1; }
echo "exit $status: $(cat "$home/err.log")"
