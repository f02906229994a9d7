#!/usr/bin/env bash
# Every quit ends the program within a second, its state saved and no load mark left, whatever it was doing: a table
# of states (before Play, sixteen captures loading, its JACK server held by SIGSTOP for a moment and past the silence
# limit, its JACK server going away while the program plays on it, so that its device is closing, and its JACK server
# started again, the quit coming the moment the program's client is back on it, in the middle of its return)
# by road (the window closed through the window manager, SIGTERM). Each row runs the built application on a virtual
# display of its own with a fresh home, on a dummy JACK server of its own where the state needs one. The window manager
# (twm, its "delete" on a click of the title bar, as a close button there) always starts after the window has shown, as at a
# login whose window manager comes late: 2 s after it in the first row. The bound is on the program's own work, the
# CPU time of all its threads from the request to its end (from the kernel's count at its reaping), and to the
# window's going half of it: what else the machine runs stretches the wall time, which each row prints as a figure.
# A program still running 20 s after the request hangs: its thread stacks are printed. After a quit during the loads
# the program starts again and must load every file: a mark left behind would have it set the files that were
# loading aside, as after a crash. Prints each row's figures and fails at the end if any row failed.
# Usage: run-application-quitting-from-every-state.sh <application> [bound in ms, default 1000: a sanitized program,
# several times slower in all it does, is given more]
set -euo pipefail
app=$1
bound=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/jack-app.sh" # await_window, await_playing, stop_process, make_scratch, tied_to_this_shell, print_stacks
command -v jackd >/dev/null || { echo "jackd is not installed: skipped"; exit 77; }
for tool in Xvfb twm xdotool xwininfo xev xprop stdbuf jack_lsp strace python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
# The start after a quit is watched by strace for the files it opens.
strace -f -qq -o /dev/null true || { echo "strace cannot trace a program here" >&2; exit 1; }
make_scratch tarvolen-quits
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" JACK_NO_START_SERVER=1 LANG=C.UTF-8
# One name for every row's server: a server that died without unregistering frees its slot in JACK's registry when
# the next one of its name starts.
server_name="tarvolen-quits-$$"
server=""

# Sixteen names of one large capture (a linear model of two million taps written to 24 digits: each load reads 60 MB
# for seconds), a small capture to put in their place for the start after the quit, and the holder's saved state
# naming the sixteen in the holder's own encoding: the processor's XML after its magic number and length, in JUCE's
# base64.
mkdir -p "$work/captures"
python3 - "$work" <<'PY'
import json, os, struct, sys
from xml.sax.saxutils import quoteattr
work = sys.argv[1]
def capture(path, taps):
    with open(path, "w") as f:
        f.write('{"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": %d, "bias": false}, "weights": [' % taps)
        f.write(",".join(["-1.2345678901234567890123e-05", "2.3456789012345678901234e-05"] * (taps // 2)))
        f.write('], "sample_rate": 48000}')
capture(os.path.join(work, "large.nam"), 2000000)
capture(os.path.join(work, "small.nam"), 64)
names = [os.path.join(work, "captures", "capture-%02d.nam" % i) for i in range(16)]
for name in names:
    os.link(os.path.join(work, "large.nam"), name)
rig = {"format": "Tarvolen preset", "version": 2, "name": "Grande",
       "paths": [{"blocks": [{"type": "nam", "col": c, "row": 0, "file": names[p * 8 + c]} for c in range(8)]} for p in range(2)]}
xml = ("<BrevoxState rig=%s presetFile=\"\"/>" % quoteattr(json.dumps(rig))).encode()
blob = struct.pack("<II", 0x21324356, len(xml)) + xml + b"\0"
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(blob, "little")
encoded = "".join(table[(bits >> (6 * i)) & 63] for i in range((len(blob) * 8 + 5) // 6))
with open(os.path.join(work, "loads.settings"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filterState" val="%d.%s"/>\n</PROPERTIES>\n'
            % (len(blob), encoded))
PY

# twm's set-up with "delete" on a click of the title bar, which sends the window WM_DELETE_WINDOW as a close button
# does. A click, not a key: a key goes where the keyboard's focus is, which a window of the program's own (a tooltip,
# a menu) may hold, and twm then never sees it; a click goes where the pointer is.
{ cat "$here/twmrc"; echo 'Button1 = : title : f.delete'; } > "$work/twmrc"

now_ms() { date +%s%3N; }
# The CPU time all the threads of process $1 have used so far, in ms; fails once the process has gone.
cpu_ms() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -ra fields <<<"${stat##*) }"
  echo $(((fields[11] + fields[12]) * 1000 / clock_ticks))
}
clock_ticks=$(getconf CLK_TCK)
# Far past any quit's wall time on two busy cores: only a hang reaches it.
hang_ms=20000
failures=()
fail_row() { echo "$1: $2" >&2; failures+=("$1: $2"); }

start_server() {
  tied_to_this_shell jackd -S -t 10000 -n "$server_name" -d dummy -r 48000 -p 128 >>"$work/jackd.log" 2>&1 &
  server=$!
  pids+=($server)
  for _ in $(seq 120); do timeout 10 jack_lsp >/dev/null 2>&1 && return; sleep 0.25; done
  echo "the JACK server did not start" >&2; exit 1
}

# The row's display, in "DISPLAY"; its process is the last of "pids".
start_display() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/$1.display" 2>"$work/$1.xvfb.log" &
  pids+=($!)
  for _ in $(seq 600); do [ -s "$work/$1.display" ] && break; sleep 0.1; done
  [ -s "$work/$1.display" ] || { echo "$1: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/$1.display")"
}

# twm started on the row's display, where the program's window $2 already shows; waits until it has framed that
# window (its parent is no longer the root). A twm that could not open the display is started again.
start_wm() {
  local name=$1 window=$2 wm parent root
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  for _ in 1 2 3; do
    twm -f "$work/twmrc" > >(grep -v --line-buffered 'font for charset .* is lacking' >>"$work/$name.twm.log") 2>&1 &
    wm=$!
    for _ in $(seq 300); do
      parent=$(xwininfo -children -id "$window" 2>/dev/null | awk '/Parent window id:/ {print $4}')
      [ -n "$parent" ] && [ "$parent" != "$root" ] && { pids+=($wm); return 0; }
      kill -0 $wm 2>/dev/null || break
      sleep 0.05
    done
    kill -0 $wm 2>/dev/null && { pids+=($wm); echo "$name: twm did not frame the window within 15 s" >&2; exit 1; }
    sleep 0.2
  done
  echo "$name: twm did not start" >&2; exit 1
}

# Watches the program's window $2 (its process $3) for its going and writes, the moment it goes, the time and the CPU
# time the program has used by then to the file $1; waits until the watch is in place (it sees a property set).
watch_window() {
  local file=$1 window=$2 pid=$3 line stat
  rm -f "$file" "$file.ready"
  (
    exec 3< <(exec stdbuf -oL xev -id "$window" -event structure -event property 2>/dev/null)
    while read -r line <&3; do
      case $line in
        PropertyNotify*) : >"$file.ready" ;;
        UnmapNotify* | DestroyNotify*)
          read -r stat <"/proc/$pid/stat" || stat=""
          echo "$(now_ms) ${stat##*) }" >"$file.part"
          mv "$file.part" "$file"
          break ;;
      esac
    done
    kill $! 2>/dev/null
  ) &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -id "$window" -f TARVOLEN_TEST_WATCH 8s -set TARVOLEN_TEST_WATCH 1 2>/dev/null || true
    [ -e "$file.ready" ] && return 0
    sleep 0.1
  done
  echo "no watch on the window within 10 s" >&2
  exit 1
}

marks_in() { find "$1" -maxdepth 1 -name 'carregando-*' 2>/dev/null | wc -l; }

# Starts the program again on the row's display with the small capture under each of the sixteen names, and waits
# up to 60 s for it to open all sixteen: a file set aside as a crash's is never opened. Then SIGTERM, and no mark.
loads_every_file_again() {
  local name=$1 home=$2 tracer pid opened=0
  for file in "$work"/captures/capture-*.nam; do cp "$work/small.nam" "$file.new"; mv "$file.new" "$file"; done
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" \
    strace -f -qq --seccomp-bpf -e trace=openat -o "$work/$name.again.trace" "$app" >"$work/$name.again.log" 2>&1 &
  tracer=$!
  pids+=($tracer)
  for _ in $(seq 600); do
    opened=$( (grep -o "captures/capture-[0-9]*\.nam" "$work/$name.again.trace" 2>/dev/null || true) | sort -u | wc -l)
    [ "$opened" -eq 16 ] && break
    kill -0 $tracer 2>/dev/null || break
    sleep 0.1
  done
  pid=$(pgrep -o -P $tracer || true)
  [ -n "$pid" ] && stop_process "$pid" 5
  stop_process $tracer 5
  unset 'pids[-1]'
  echo "$name: the start after the quit opened $opened of 16 files"
  [ "$opened" -eq 16 ] || fail_row "$name" "the start after the quit opened $opened of the 16 files: the others were set aside"
  [ "$(marks_in "$home/.config")" -eq 0 ] || fail_row "$name" "marks left after the start after the quit"
  for file in "$work"/captures/capture-*.nam; do ln -f "$work/large.nam" "$file"; done
}

# Puts the pointer over the title bar twm put above the program's window (the frame's top, above the window), and
# sees it there: a loaded machine may leave a first move unfinished, and the click would then reach no title bar.
point_at_title() {
  local frame=$window parent root x y w cy fy px py
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  for _ in 1 2 3 4; do
    parent=$(xwininfo -children -id "$frame" 2>/dev/null | awk '/Parent window id:/ {print $4}')
    [ -n "$parent" ] && [ "$parent" != "$root" ] || break
    frame=$parent
  done
  read -r x cy w < <(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} END {print x, y, w}')
  fy=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y:/ {print $4}')
  y=$(((fy + cy) / 2))
  for _ in $(seq 50); do
    xdotool mousemove --sync $((x + w / 2)) $y >/dev/null 2>&1 || true
    read -r px py < <(xdotool getmouselocation 2>/dev/null | sed -E 's/x:([0-9]+) y:([0-9]+).*/\1 \2/')
    [ "${px:-0}" -eq $((x + w / 2)) ] && [ "${py:-0}" -eq $y ] && break
    sleep 0.1
  done
}

run_row() { # name, state (before-play, loads, held, held-long, closing, returned), road (window, term), seconds before the window manager
  local name=$1 state=$2 road=$3 wm_after=$4 home="$work/$1" first=${#pids[@]} pid runner window asked gone="" ended=""
  local status="" own_asked own_gone="" own_ended=""
  mkdir -p "$home/.config"
  [ "$state" = loads ] && cp "$work/loads.settings" "$home/.config/Tarvolen.settings"
  export JACK_DEFAULT_SERVER="$server_name"
  [ "$state" = loads ] || start_server
  start_display "$name"
  # The program runs under a reporter of what it did itself, to which the shell's own waits go.
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" \
    python3 "$here/../support/run-reporting-exit.py" "$work/$name.pid" "$work/$name.exit" "$app" >"$work/$name.log" 2>&1 &
  runner=$!
  pids+=($runner)
  for _ in $(seq 200); do [ -s "$work/$name.pid" ] && break; sleep 0.05; done
  [ -s "$work/$name.pid" ] || { echo "$name: the program did not start within 10 s" >&2; exit 1; }
  pid=$(cat "$work/$name.pid")
  pids+=($pid)
  stacks=($pid)
  window=$(await_window $pid 60 2>"$work/$name.await.log") || { cat "$work/$name.await.log" >&2; exit 1; }
  if [ "$road" = window ]; then
    sleep "$wm_after"
    start_wm "$name" "$window"
  fi
  case $state in
    loads)
      # The quit comes while a capture file is open for reading.
      local loading=""
      for _ in $(seq 500); do
        ls -l "/proc/$pid/fd" 2>/dev/null | grep -q 'captures/capture-' && { loading=1; break; }
        sleep 0.01
      done
      [ -n "$loading" ] || { echo "$name: no capture file open within 5 s" >&2; exit 1; } ;;
    held*|closing|returned)
      # A first start plays on the server it reaches: its output on the server's playback.
      await_playing 30 || { echo "$name: the program is not playing on its server" >&2; exit 1; }
      sleep 0.5
      case $state in
        held) kill -STOP $server; sleep 0.5 ;;
        # Past the 3 s after which the program takes a silent server for gone.
        held-long) kill -STOP $server; sleep 4 ;;
        closing) kill -TERM $server; sleep 0.1 ;;
        returned)
          stop_process $server 30
          start_server
          for _ in $(seq 1000); do
            timeout 10 jack_lsp 2>/dev/null | grep -q '^Tarvolen' && break
            sleep 0.01
          done ;;
      esac ;;
  esac
  watch_window "$work/$name.gone" "$window" "$pid"
  if [ "$road" = window ]; then
    point_at_title
    # Where the click goes, for a close that never arrives.
    xdotool getmouselocation >"$work/$name.click.log" 2>&1 || true
    # Asked for as the click goes to the X server: on a loaded machine xdotool may return after the program has ended.
    own_asked=$(cpu_ms $pid)
    asked=$(now_ms)
    xdotool click 1
  else
    own_asked=$(cpu_ms $pid)
    asked=$(now_ms)
    kill -TERM $pid
  fi
  while [ $(($(now_ms) - asked)) -lt $hang_ms ]; do
    kill -0 $runner 2>/dev/null || break
    sleep 0.01
  done
  if [ -s "$work/$name.gone" ]; then
    local seen
    read -ra seen <"$work/$name.gone"
    gone=$((seen[0] - asked))
    # After the time, the process's statistics from its state on (utime and stime the 12th and 13th).
    [ ${#seen[@]} -gt 13 ] && own_gone=$(((seen[12] + seen[13]) * 1000 / clock_ticks - own_asked))
  fi
  # A server whose client went in the middle of a cycle can hang on SIGTERM: it goes at once.
  case $state in held*) kill -CONT $server; kill -KILL $server ;; esac
  if kill -0 $runner 2>/dev/null; then
    echo "$name: still running $((hang_ms / 1000)) s after the quit" >&2
    print_stacks $pid
    if [ "$road" = window ]; then
      echo "$name: clicked at $(cat "$work/$name.click.log"), the program's window $window; the windows then:" >&2
      xwininfo -root -tree 2>&1 | head -n 60 >&2
    fi
  else
    wait $runner || true
    local report
    read -ra report <"$work/$name.exit"
    status=${report[0]}
    own_ended=$((report[1] - own_asked))
    ended=$((report[2] - asked))
    # A window not seen going before the program's end went with it at the latest.
    [ -n "$own_gone" ] || own_gone=$own_ended
    [ -n "$gone" ] || gone=$ended
  fi
  echo "$name: own time to the window's going ${own_gone:-?} ms, to the end ${own_ended:-?} ms;" \
    "wall time to the window's going ${gone:-(still there)} ms, to the end ${ended:-(still running)} ms; status ${status:-none}"
  if [ -z "$ended" ]; then
    fail_row "$name" "still running $((hang_ms / 1000)) s after the quit"
  else
    [ "$status" = 0 ] || fail_row "$name" "exited with $status"
    [ "$own_ended" -le "$bound" ] || fail_row "$name" "its own time to the end was ${own_ended} ms"
    grep -q 'name="filterState"' "$home/.config/Tarvolen.settings" || fail_row "$name" "no processor state saved"
    [ "$(marks_in "$home/.config")" -eq 0 ] || fail_row "$name" "a load mark left: $(cd "$home/.config" && ls carregando-*)"
    # Half the bound: the window goes first.
    [ "$own_gone" -le $((bound / 2)) ] || fail_row "$name" "its own time to the window's going was ${own_gone} ms"
  fi
  [ -z "$ended" ] || [ "$state" != loads ] || loads_every_file_again "$name" "$home"
  # This row's processes go before the next row's, the last started first.
  local i
  for ((i = ${#pids[@]} - 1; i >= first; i--)); do stop_process "${pids[i]}" 5; done
  pids=("${pids[@]:0:first}")
  rm -rf "$home"
}

run_row before-play-window before-play window 2
run_row before-play-term before-play term 0
run_row loads-window loads window 0
run_row loads-term loads term 0
run_row held-window held window 0
run_row held-term held term 0
run_row held-long-window held-long window 0
run_row held-long-term held-long term 0
run_row closing-window closing window 0
run_row closing-term closing term 0
run_row returned-term returned term 0

if [ ${#failures[@]} -gt 0 ]; then
  echo "===== ${#failures[@]} failed:" >&2
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
echo "every quit, by the window and by SIGTERM, in every state: ended within $bound ms of its own time, status 0, state saved, no mark left"
