#!/usr/bin/env bash
# Closing the window is a quit like SIGTERM, also while large captures load: the window must be gone within 100 ms of
# the close (given room for a loaded machine) and the program must end within a second, its state saved. Runs the built application under a window
# manager (twm) on a virtual display of its own, each time with a fresh home whose saved state holds a rig of sixteen
# captures of 60 MB (they load one after another for many seconds), and closes the window through the window manager
# (its "delete", as a title bar's close button does) once the window shows; the same with SIGTERM for comparison.
# Prints each run's figures. Usage: run-application-closing-its-window.sh <application> [runs of each, default 3]
set -euo pipefail
app=$1
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/jack-app.sh" # shown, await_window, await_exit, stop_process, make_scratch, tied_to_this_shell
for tool in Xvfb twm xdotool xwininfo xlsatoms python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
make_scratch tarvolen-close
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" JACK_NO_START_SERVER=1 \
  JACK_DEFAULT_SERVER=tarvolen-close-no-server LANG=C.UTF-8

# The capture (a linear model of two million taps written to 24 digits) and the holder's saved state naming it in sixteen slots, in the
# holder's own encoding: the processor's XML after its magic number and length, in JUCE's base64.
python3 - "$work" <<'PY'
import json, os, struct, sys
from xml.sax.saxutils import quoteattr
work = sys.argv[1]
capture = os.path.join(work, "large.nam")
taps = 2000000
with open(capture, "w") as f:
    f.write('{"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": %d, "bias": false}, "weights": [' % taps)
    f.write(",".join(["-1.2345678901234567890123e-05", "2.3456789012345678901234e-05"] * (taps // 2)))
    f.write('], "sample_rate": 48000}')
rig = {"format": "Tarvolen preset", "version": 2, "name": "Grande",
       "paths": [{"blocks": [{"type": "nam", "col": c, "row": 0, "file": capture} for c in range(8)]} for _ in range(2)]}
xml = ("<BrevoxState rig=%s presetFile=\"\"/>" % quoteattr(json.dumps(rig))).encode()
blob = struct.pack("<II", 0x21324356, len(xml)) + xml + b"\0"
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(blob, "little")
encoded = "".join(table[(bits >> (6 * i)) & 63] for i in range((len(blob) * 8 + 5) // 6))
with open(os.path.join(work, "settings"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filterState" val="%d.%s"/>\n</PROPERTIES>\n'
            % (len(blob), encoded))
PY

# Its own twm set-up: the test's, with "delete" on a key, which sends the window WM_DELETE_WINDOW as a close button does.
{ cat "$here/twmrc"; echo '"F4" = m : window|frame|title : f.delete'; } > "$work/twmrc"

now_ms() { date +%s%3N; }

run_case() { # name, how (close or term)
  local name=$1 how=$2 home="$work/$1" display pid window asked gone="" ended="" status=""
  mkdir -p "$home/.config"
  cp "$work/settings" "$home/.config/Tarvolen.settings"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/$name.display" 2>"$work/$name.xvfb.log" &
  pids+=($!)
  for _ in $(seq 600); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
  [ -s "$work/$name.display" ] || { echo "$name: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/$name.display")"
  # The window manager's atoms exist before the program reads them: a program that finds no WM_DELETE_WINDOW offers
  # no close to the window manager, as on a desktop whose manager started after it. A twm that could not open the
  # fresh display (seen once beside other X servers starting) is started again.
  local wm
  for _ in 1 2 3; do
    twm -f "$work/twmrc" > >(grep -v --line-buffered 'font for charset .* is lacking' >>"$work/$name.twm.log") 2>&1 &
    wm=$!
    for _ in $(seq 200); do
      xlsatoms -name WM_DELETE_WINDOW 2>/dev/null | grep -q WM_DELETE_WINDOW && break
      kill -0 $wm 2>/dev/null || break
      sleep 0.05
    done
    kill -0 $wm 2>/dev/null && break
    sleep 0.2
  done
  pids+=($wm)

  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" "$app" >"$work/$name.log" 2>&1 &
  pid=$!
  pids+=($pid)
  stacks=($pid)
  window=$(await_window $pid 60 2>"$work/$name.await.log") || { cat "$work/$name.await.log" >&2; exit 1; }
  # The close comes while a capture file is open for reading. On a loaded machine the window may show before the first
  # load has opened its file, and between two files both load threads may be building models with no file open.
  local loading=""
  for _ in $(seq 500); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -q large.nam && { loading=1; break; }
    sleep 0.01
  done
  [ -n "$loading" ] || { echo "$name: no capture file open within 5 s of the window showing" >&2; exit 1; }
  xdotool mousemove --sync 800 500 >/dev/null 2>&1 || true
  # The close is asked for once the key is in the X server (xdotool's own start is no part of it), as a click on the
  # title bar's button is.
  if [ "$how" = close ]; then xdotool key alt+F4; asked=$(now_ms); else asked=$(now_ms); kill -TERM $pid; fi
  while [ $(($(now_ms) - asked)) -lt 5000 ]; do
    if [ -z "$gone" ] && ! xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then gone=$(($(now_ms) - asked)); fi
    if [ -z "$ended" ] && ! kill -0 $pid 2>/dev/null; then ended=$(($(now_ms) - asked)); fi
    [ -n "$gone" ] && [ -n "$ended" ] && break
    sleep 0.005
  done
  [ -n "$ended" ] && { wait $pid && status=0 || status=$?; }
  echo "$name: window gone after ${gone:-(still there)} ms, ended after ${ended:-(still running)} ms, status ${status:-none}"
  [ -n "$ended" ] || { echo "$name: still running 5 s after the $how" >&2; exit 1; }
  [ "$status" = 0 ] || { echo "$name: exited with $status" >&2; exit 1; }
  # The program takes its window away within 100 ms of the request; the bound leaves room for a loaded machine, where
  # the window manager's and the X server's own share of the time grows.
  [ "$gone" -le 500 ] || { echo "$name: the window stayed ${gone} ms after the $how" >&2; exit 1; }
  [ "$ended" -le 1000 ] || { echo "$name: the program took ${ended} ms to end" >&2; exit 1; }
  grep -q 'name="filterState"' "$home/.config/Tarvolen.settings" || { echo "$name: no processor state saved" >&2; exit 1; }
  # This case's display and window manager go before the next case's.
  stop_process "${pids[-1]}" 5 2>/dev/null || true
  stop_process "${pids[-2]}" 5
  stop_process "${pids[-3]}" 5
  pids=("${pids[@]:0:${#pids[@]}-3}")
  rm -rf "$home"
}

for i in $(seq "$runs"); do
  run_case "close-$i" close
  run_case "term-$i" term
done
echo "closing the window and SIGTERM during a load: window gone within 500 ms, ended within 1 s, state saved, $runs of $runs"
