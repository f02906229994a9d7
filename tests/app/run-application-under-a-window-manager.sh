#!/usr/bin/env bash
# Starts the built application on a 1366 x 768 virtual display of its own under a real window manager (twm, which
# frames the window with a title bar), once on the bare screen and once with a 40 px panel at the bottom (the
# desktop's work area, "_NET_WORKAREA", as a panel's window manager sets it), each time with a fresh home: the
# window with its title bar must lie inside the usable area, and the setup screen's Play button must show whole and
# take a click. Keeps a screenshot of each. Then once more with the panel on a dummy JACK server of its own, which
# it stops and starts five times after the player has moved the window: the window must stay where the player put
# it, and its saved place too. Usage: run-application-under-a-window-manager.sh <application> <artefacts>
set -euo pipefail
app=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/jack-app.sh" # shown, await_window, stop_process, make_scratch, tied_to_this_shell
for tool in Xvfb twm xdotool xwininfo xprop import convert jackd jack_lsp; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$artefacts"
make_scratch tarvolen-wm
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" JACK_NO_START_SERVER=1 LANG=C.UTF-8

# Editor coordinates (1320 x 870) of the setup screen's Play button, and its colour.
play_x=1214; play_y=826

# A dummy JACK server named $1, the case's own, whose process is "$server".
start_server() {
  tied_to_this_shell jackd -S -t 10000 -n "$1" -d dummy -r 48000 -p 128 >>"$work/$1.jackd.log" 2>&1 &
  server=$!
  pids+=($server)
  # Each look is a JACK client of its own, a tenth of a second of a core: a few a second.
  for _ in $(seq 120); do JACK_DEFAULT_SERVER=$1 timeout 10 jack_lsp >/dev/null 2>&1 && return; sleep 0.25; done
  echo "the JACK server $1 did not start" >&2; exit 1
}

# The window's client area on the screen: x y width height.
place_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The saved place of the window in the settings under the home $1: "windowX windowY".
saved_place() {
  local file
  file=$(grep -l windowX "$1"/.config/*.settings "$1"/.config/*/*.settings 2>/dev/null | head -1)
  [ -n "$file" ] || { echo "none"; return; }
  echo "$(grep -o 'name="windowX" val="[-0-9]*"' "$file" | grep -o '[-0-9]*"$' | tr -d '"')" \
       "$(grep -o 'name="windowY" val="[-0-9]*"' "$file" | grep -o '[-0-9]*"$' | tr -d '"')"
}

# Waits up to 60 s for two screenshots half a second apart whose lower strip of the window (x y w h: $3..$6), where
# Play stands, is alike pixel for pixel: drawn whole at the window's scale, as a player sees it. The last
# screenshot is kept as $2.
painted() {
  local name=$1 shot=$2 strip last="" now tries
  strip="${5}x$(($6 - $6 * 780 / 870))+$3+$(($4 + $6 * 780 / 870))"
  for tries in $(seq 120); do
    sleep 0.5
    import -window root "$work/$name.shot.png" 2>/dev/null || continue
    now=$(convert "$work/$name.shot.png" -crop "$strip" rgb:- | md5sum)
    if [ "$now" = "$last" ]; then
      cp "$work/$name.shot.png" "$shot"
      echo "$name: the window's lower strip stood still after $tries screenshots (${SECONDS} s)"
      return 0
    fi
    last=$now
  done
  cp "$work/$name.shot.png" "$shot" 2>/dev/null || true
  echo "$name: the window's lower strip still changed after 60 s" >&2
  exit 1
}

run_case() { # name, panel height, JACK server returns
  local name=$1 panel=$2 returns=${3:-0} home="$work/$1"
  if [ "$returns" -gt 0 ]; then
    export JACK_DEFAULT_SERVER="tarvolen-wm-$$"
    start_server "$JACK_DEFAULT_SERVER"
  fi
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$work/$name.display" 2>"$work/$name.xvfb.log" &
  pids+=($!)
  # A machine busy with other tests may take many seconds to start a server.
  for _ in $(seq 600); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
  [ -s "$work/$name.display" ] || { echo "$name: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/$name.display")"
  # twm warns of every charset the display's fonts lack, hundreds of lines that would bury a failure's report.
  twm -f "$here/twmrc" > >(grep -v --line-buffered 'font for charset .* is lacking' >"$work/$name.twm.log") 2>&1 &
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
  stacks+=($pid)
  local window
  window=$(await_window $pid 60) || exit 1
  # The window is fitted again once the window manager has framed it: wait until it stands still inside the usable
  # area. A busy machine may show it unfitted for a while, so only the position it keeps after 30 s is judged.
  local geometry last="" x y w h
  for _ in $(seq 150); do
    sleep 0.2
    geometry=$(place_of "$window")
    read -r x y w h <<<"$geometry"
    [ "$geometry" = "$last" ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le "$bottom" ] && break
    last=$geometry
  done
  # The frame is the window manager's window that holds ours.
  local frame parent
  parent=$(xwininfo -children -id "$window" | awk '/Parent window id:/ {print $4}')
  frame=$(xwininfo -id "$parent" | awk '/Absolute upper-left Y:/ {y=$4} END {print y}')
  # The setup screen drawn whole at its fitted scale: two screenshots alike, the frame painted and nothing pending.
  painted "$name" "$artefacts/window-manager-$name.png" "$x" "$y" "$w" "$h"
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
  kill -0 $pid || { echo "$name: the application ended on the click" >&2; exit 1; }
  [ "$returns" -eq 0 ] || server_returns "$name" "$frame" "$returns"
  stop_process $pid 5
  [ "$returns" -eq 0 ] || check_saved_place "$name"
}

# The player moves the window (framed at the top $2) to the left, then the server of case $1 stops and starts
# again $3 times. Each time it has been away long enough for the window to draw nothing for a few seconds (JUCE
# then sets the window's place again as it next draws), and back long enough for the program to play on it again.
server_returns() {
  local name=$1 frame=$2 returns=$3 placed now
  xdotool windowmove "$window" 100 "$frame"
  sleep 1
  placed=$(place_of "$window")
  echo "$name: the player put the window at $placed"
  for i in $(seq "$returns"); do
    stop_process "$server" 30
    sleep 4
    start_server "$JACK_DEFAULT_SERVER"
    # A minute: the program looks for its server every few seconds, and a loaded machine may slow each look.
    await_playing 60 || { echo "$name: the program did not come back to the server within 60 s of its return $i" >&2; exit 1; }
    sleep 2
    now=$(place_of "$window")
    echo "$name: window at $now after the server's return $i (${SECONDS} s)"
    [ "$now" = "$placed" ] || { echo "$name: the window moved from $placed on the server's return $i" >&2;
                                import -window root "$artefacts/window-manager-$name.png"; exit 1; }
  done
  import -window root "$artefacts/window-manager-$name.png"
  read -r placed_x placed_y _ <<<"$placed"
}

# What the program saved at its exit is where the window stood, in the pixels of the scale it was shown at.
check_saved_place() {
  local name=$1 saved scale_x scale_y
  saved=$(saved_place "$work/$name")
  read -r scale_x scale_y <<<"$saved"
  local expected_x=$(( (placed_x * 1320 + w / 2) / w )) expected_y=$(( (placed_y * 870 + h / 2) / h ))
  echo "$name: saved place $saved"
  [ "$saved" != none ] && [ $((scale_x - expected_x)) -ge -1 ] && [ $((scale_x - expected_x)) -le 1 ] \
    && [ $((scale_y - expected_y)) -ge -1 ] && [ $((scale_y - expected_y)) -le 1 ] \
    || { echo "$name: saved place $saved, not where the window stood ($expected_x $expected_y)" >&2; exit 1; }
}

run_case bare 0
run_case panel 40
run_case returns 40 5
echo "the window fits the screen under twm, with and without a panel, and stays where the player put it through the"
echo "JACK server's returns; screenshots in $artefacts"
