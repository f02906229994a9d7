#!/usr/bin/env bash
# Starts the built application on a 1366 x 768 virtual display of its own under a real window manager (twm, which
# frames the window with a title bar), once on the bare screen and once with a 40 px panel at the bottom (the
# desktop's work area, "_NET_WORKAREA", as a panel's window manager sets it), each time with a fresh home: the
# window with its title bar must lie inside the usable area, and the setup screen's Play button must show whole and
# take a click. Keeps a screenshot of each. Usage: run-application-under-a-window-manager.sh <application> <artefacts>
set -euo pipefail
app=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/jack-app.sh" # shown, await_window, stop_app
for tool in Xvfb twm xdotool xwininfo xprop import convert; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$artefacts"
make_scratch tarvolen-wm
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" JACK_NO_START_SERVER=1 LANG=C.UTF-8

# Editor coordinates (1320 x 870) of the setup screen's Play button, and its colour.
play_x=1214; play_y=826

run_case() { # name, panel height
  local name=$1 panel=$2 home="$work/$1"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$work/$name.display" 2>"$work/$name.xvfb.log" &
  pids+=($!)
  # A machine busy with other tests may take many seconds to start a server.
  for _ in $(seq 600); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
  [ -s "$work/$name.display" ] || { echo "$name: Xvfb gave no display" >&2; cat "$work/$name.xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/$name.display")"
  twm -f "$here/twmrc" >"$work/$name.twm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do xprop -root _MIT_PRIORITY_COLORS >/dev/null 2>&1 && break; sleep 0.1; done
  local bottom=768
  if [ "$panel" -gt 0 ]; then
    bottom=$((768 - panel))
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1366, $bottom"
  fi
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" "$app" >"$work/$name.app.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  local window
  window=$(await_window $pid 60) || { cat "$work/$name.app.log" >&2; exit 1; }
  # The window is fitted again once the window manager has framed it: wait until it stands still inside the usable
  # area. A busy machine may show it unfitted for a while, so only the position it keeps after 30 s is judged.
  local geometry last="" x y w h
  for _ in $(seq 150); do
    sleep 0.2
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    read -r x y w h <<<"$geometry"
    [ "$geometry" = "$last" ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le "$bottom" ] && break
    last=$geometry
  done
  # The frame is the window manager's window that holds ours.
  local frame parent
  parent=$(xwininfo -children -id "$window" | awk '/Parent window id:/ {print $4}')
  frame=$(xwininfo -id "$parent" | awk '/Absolute upper-left Y:/ {y=$4} END {print y}')
  sleep 1 # the setup screen's first frames
  import -window root "$artefacts/window-manager-$name.png"
  echo "$name: window ${w}x${h} at $x,$y, frame top $frame, usable height $bottom"
  [ "$frame" -lt "$y" ] || { echo "$name: no title bar above the window (is twm framing it?)" >&2; exit 1; }
  [ "$frame" -ge 0 ] && [ "$x" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le "$bottom" ] \
    || { echo "$name: the window and its title bar do not fit the usable area 1366x$bottom" >&2; exit 1; }

  # Play, where the editor's scale puts it, is inside the screen and yellow all round its centre.
  local px=$((x + play_x * w / 1320)) py=$((y + play_y * h / 870))
  [ "$py" -lt "$bottom" ] || { echo "$name: Play is below the usable area" >&2; exit 1; }
  local colour
  colour=$(convert "$artefacts/window-manager-$name.png" -crop "5x5+$((px - 45))+$((py - 2))" -resize 1x1 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1)
  case "$colour" in \#F*|\#E*) ;; *) echo "$name: no Play button at $px,$py (colour $colour)" >&2; exit 1 ;; esac
  xdotool mousemove "$px" "$py" click 1
  sleep 0.5
  kill -0 $pid || { echo "$name: the application ended on the click" >&2; cat "$work/$name.app.log" >&2; exit 1; }
  stop_app $pid
}

run_case bare 0
run_case panel 40
echo "the window fits the screen under twm, with and without a panel; screenshots in $artefacts"
