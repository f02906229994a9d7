#!/usr/bin/env bash
# Starts the program on a private PipeWire (tests/support/private-pipewire-run.sh) without pw-jack, as a desktop's
# launcher does, three times: the built program, the command of the desktop entry that `cmake --install` puts under a
# prefix of its own (with the program and its icon), and the built program again before PipeWire, which starts 5 s
# later (as a login's autostart can run it). Each time, with a fresh home, the program must play through PipeWire's
# JACK (within 10 s of the interface's coming when the server came late): PipeWire's JACK library loaded (no JACK
# library at all while no server answered), its outputs linked to the fake interface, and the setup it saves at quit a
# JACK one at the graph's rate (forced to 96 kHz when the server runs first).
# Usage: run-application-without-pw-jack.sh <application> <build folder>
set -euo pipefail
app=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
# For the session script, which prints the program's thread stacks before it gives up on it.
export TARVOLEN_JACK_APP_SUPPORT="$here/../support/jack-app.sh"
command -v pipewire >/dev/null && command -v pw-jack >/dev/null && command -v wireplumber >/dev/null || {
  echo "PipeWire and pipewire-jack are not installed"
  [ -n "${TARVOLEN_EXPECT_PIPEWIRE:-}" ] && exit 1
  exit 77
}

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-install-$$-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/tarvolen.desktop"
[ -f "$entry" ] || { echo "no desktop entry installed at $entry" >&2; exit 1; }
[ -f "$prefix/share/icons/hicolor/512x512/apps/tarvolen.png" ] || { echo "no icon installed" >&2; exit 1; }
grep -qx 'Icon=tarvolen' "$entry" || { echo "the entry does not name the installed icon" >&2; exit 1; }
# The Exec value is one quoted path: the shell takes the quotes off as a launcher does.
eval "launched=($(sed -n 's/^Exec=//p' "$entry"))"
[ "${#launched[@]}" -eq 1 ] && [ -x "${launched[0]}" ] || { echo "the entry's command is not the program: ${launched[*]}" >&2; exit 1; }

cat > "$prefix/session.sh" <<'INNER'
set -uo pipefail
source "$TARVOLEN_JACK_APP_SUPPORT" # print_stacks
program=$1
late=${2:-}
card="Fake Interface Analog Stereo"
rate=96000
if [ -n "$late" ]; then
  rate=48000
  $PRIVATE_PIPEWIRE_STOP || { echo "could not stop the private PipeWire" >&2; exit 1; }
else
  pw-metadata -n settings 0 clock.force-rate $rate >/dev/null
fi
env -u LD_LIBRARY_PATH JACK_NO_START_SERVER=1 "$program" > "$HOME/app.log" 2>&1 &
pid=$!
fail() {
  echo "$program: $1" >&2
  tail -n 30 "$HOME/app.log" >&2
  print_stacks $pid
  kill -KILL $pid 2>/dev/null
  exit 1
}
if [ -n "$late" ]; then
  sleep 5
  kill -0 $pid 2>/dev/null || fail "ended before the server came"
  ! grep -q 'libjack\.so' /proc/$pid/maps || fail "a JACK library was loaded while no server answered"
  # The server's own start (its session manager, the fake interface in its graph) takes seconds on a loaded
  # machine: the program's part is counted from the interface's coming, which the request awaits.
  $PRIVATE_PIPEWIRE_START || fail "could not start the private PipeWire"
  since=$(date +%s%N)
fi
linked=""
for _ in $(seq 300); do
  linked=$(timeout 5 pw-jack jack_lsp -c 2>/dev/null | awk '/^Tarvolen[^ ]*:out_1$/ {getline; print}' || true)
  [[ "$linked" == *"$card:playback_FL"* ]] && break
  kill -0 $pid 2>/dev/null || fail "ended before it played"
  sleep 0.1
done
[[ "$linked" == *"$card:playback_FL"* ]] || fail "its output is not linked to the interface through PipeWire's JACK (out_1: ${linked:-none})"
if [ -n "$late" ]; then
  joined=$(( ($(date +%s%N) - since) / 1000000 ))
  echo "$program: linked to the interface $joined ms after the late server's interface came"
  [ $joined -le 10000 ] || fail "linked only $joined ms after the server's interface came"
fi
grep -q '/pipewire-0.3/jack/libjack\.so' /proc/$pid/maps || fail "PipeWire's JACK library is not the one loaded"
# It goes by its own name in the process list.
[ "$(cat /proc/$pid/comm)" = "$(basename "$(readlink -f "$program")")" ] || fail "the process is named $(cat /proc/$pid/comm)"
kill -TERM $pid
for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "still running 30 s after SIGTERM"
settings="$XDG_CONFIG_HOME/Tarvolen.settings"
grep -Eq 'deviceType=(&quot;|")JACK' "$settings" || fail "the setup saved at quit is not a JACK one"
grep -Eq "audioDeviceRate=(&quot;|\")$rate" "$settings" || fail "the setup saved at quit is not at the graph's $rate Hz"
echo "$program: on PipeWire's JACK at the graph's rate"
INNER

session() {
  bash "$here/../support/private-pipewire-run.sh" xvfb-run -a -s "-screen 0 1600x1000x24" bash "$prefix/session.sh" "$@"
}
session "$app"
session "${launched[0]}"
session "$app" late
