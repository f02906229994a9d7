#!/usr/bin/env bash
# The built application opens on the audio setup screen. On the running JACK server (48 kHz, 128 frames) it
# shows the interface as identified and a real click on Play (xdotool) takes it to the main view; started
# again without any server it shows that no interface was found, with three red verdicts and a red badge.
# Each state is checked by the colours on screen and kept as a screenshot.
# Usage: run-setup-screen-on-jack.sh <application> <artefacts folder>
set -euo pipefail
app=$1
artefacts=$2

export TARVOLEN_JACK_APP_SUPPORT="$(cd "$(dirname "$0")/../../support" && pwd)/jack-app.sh"
source "$TARVOLEN_JACK_APP_SUPPORT"
require_jack_server
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-setup-screen-$$-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$artefacts"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" # see run-application-on-jack.sh

cat > "$home/session.sh" <<'INNER'
set -euo pipefail
app=$1; artefacts=$2; stage=$3
"$app" > "$HOME/app-$stage.log" 2>&1 &
pid=$!
source "$TARVOLEN_JACK_APP_SUPPORT" # shown, await_window, await_exit, report_failure, stop_app
fail() {
  echo "$stage: $1" >&2
  stacks=($pid)
  report_failure "$HOME/app-$stage.log" "${TARVOLEN_JACK_LOG:-}"
  stop_app $pid
  exit 1
}
# Generous: a loaded machine or a sanitized build starts slowly.
window=$(await_window $pid 60 2>"$HOME/await.log") || fail "$(cat "$HOME/await.log")"
# Where the editor (1320 x 870) stands on the screen, read again before every look in case the window moved.
left=0; top=0
locate() {
  local geometry
  # JUCE builds the window anew when its style changes (its title bar, its resizing, the scale), so the window
  # found first may be gone: the one shown now is found again.
  geometry=$(xwininfo -id "$window" 2>/dev/null) || {
    window=$(shown || true)
    geometry=$(xwininfo -id "${window:-0}" 2>/dev/null) || return 0
  }
  left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
  top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
}
# A fresh screenshot in $HOME/shot.png; false when the X server could not give one.
look() { locate; import -window root "$HOME/shot.png" 2>/dev/null; }
# The colour at a point of the editor in the last screenshot, as RRGGBB.
colour_at() {
  convert "$HOME/shot.png" -format "%[hex:p{$((left + $1)),$((top + $2))}]" info: 2>/dev/null | cut -c1-6
}
# Whether two RRGGBB colours are alike (the look and feel shades its buttons, antialiasing blends edges).
alike() {
  [ ${#1} -eq 6 ] && [ ${#2} -eq 6 ] || return 1
  local c
  for c in 0 2 4; do
    local d=$(( 16#${1:c:2} - 16#${2:c:2} ))
    [ ${d#-} -le 40 ] || return 1
  done
}
# Waits until every "x y RRGGBB" triple holds in one screenshot, which stays in $HOME/shot.png.
wait_for() {
  local what=$1; shift
  local spots=("$@") seen="no screenshot"
  for _ in $(seq 120); do
    if look; then
      local all=1 x y colour
      seen=""
      for ((i = 0; i < ${#spots[@]}; i += 3)); do
        x=${spots[i]}; y=${spots[i+1]}
        colour=$(colour_at "$x" "$y")
        seen+=" ($x,$y)=${colour:-?}/${spots[i+2]}"
        alike "$colour" "${spots[i+2]}" || all=0
      done
      [ $all -eq 1 ] && return 0
    fi
    kill -0 $pid 2>/dev/null || fail "the application ended while waiting for $what"
    sleep 0.5
  done
  cp "$HOME/shot.png" "$artefacts/setup-screen-$stage-failed.png" 2>/dev/null || true
  fail "not seen within 60 s: $what (editor at $left,$top; seen/wanted:$seen)"
}

yellow=FFD60A; green=34C759; red=FF453A
play="1165 826"; light="103 115"; badge="1258 187"
if [ "$stage" = jack ]; then
  wait_for "the setup screen with the interface identified" $play $yellow $light $green
  cp "$HOME/shot.png" "$artefacts/setup-screen-on-jack.png"
  # The main view replaces the screen: Play's yellow and the device card's light are gone. On a loaded machine
  # a sanitized build can let a click land before the window takes input: the click is given again, at most
  # three times, while the screen is still there.
  gone=""
  for _click in 1 2 3; do
    locate
    xdotool mousemove $((left + 1215)) $((top + 826)) click 1
    for _ in $(seq 40); do
      look && ! alike "$(colour_at 1165 826)" $yellow && ! alike "$(colour_at 103 115)" $green && { gone=1; break; }
      sleep 0.5
    done
    [ -n "$gone" ] && break
  done
  [ -n "$gone" ] || fail "the setup screen stayed after the click on Play"
  cp "$HOME/shot.png" "$artefacts/main-view-after-play.png"
else
  # No interface: red light, red badge and the three verdict tags red.
  wait_for "the setup screen without an interface" $play $yellow $light $red $badge $red \
    700 361 $red 700 420 $red 700 479 $red
  cp "$HOME/shot.png" "$artefacts/setup-screen-without-jack.png"
fi

kill -TERM $pid
await_exit $pid 30 || fail "the application still ran 30 s after SIGTERM"
[ $status -eq 0 ] || fail "the application exited with $status after SIGTERM"
INNER

xvfb-run -a -s "-screen 0 1600x1000x24" bash "$home/session.sh" "$app" "$artefacts" jack
# Started again with no server to find (and none started for it).
rm -rf "$home/.config"
JACK_DEFAULT_SERVER="tarvolen-absent-$$" JACK_NO_START_SERVER=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$home/session.sh" "$app" "$artefacts" none
echo "setup screen on JACK, Play to the main view, no interface without a server: screenshots in $artefacts"
