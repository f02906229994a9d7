#!/usr/bin/env bash
# A JACK server that stops running cycles without going away (held by SIGSTOP, as a hung server) keeps no player
# from quitting: the built application, playing on a dummy server of its own, is asked to quit with SIGTERM once
# the server has been held a moment (before the silence limit of 3 s) and once past it. Each time it must be gone
# within 3 s with status 0 and its state saved. Prints each run's figures. Usage:
# run-application-quitting-on-a-held-server.sh <application>
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/jack-app.sh" # await_window, await_playing, make_scratch, tied_to_this_shell
command -v jackd >/dev/null || { echo "jackd is not installed: skipped"; exit 77; }
for tool in Xvfb jack_lsp xwininfo; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
make_scratch tarvolen-held-server
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" JACK_NO_START_SERVER=1 LANG=C.UTF-8

now_ms() { date +%s%3N; }

run_case() { # name, seconds the server is held before the quit
  local name=$1 held=$2 home="$work/$1" server pid asked gone=""
  mkdir -p "$home/.config"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" JACK_DEFAULT_SERVER="tarvolen-held-$$-$name"
  tied_to_this_shell jackd -S -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 >"$work/$name.jackd.log" 2>&1 &
  server=$!
  pids+=($server)
  # Whatever ends the script, a held server runs on, so that the stop of each process finds it running.
  trap "status=\$?; kill -CONT $server 2>/dev/null || true; end_scratch \$status" EXIT
  for _ in $(seq 120); do timeout 10 jack_lsp >/dev/null 2>&1 && break; sleep 0.25; done
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/$name.display" 2>"$work/$name.xvfb.log" &
  pids+=($!)
  for _ in $(seq 600); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
  [ -s "$work/$name.display" ] || { echo "$name: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/$name.display")"
  "$app" >"$work/$name.app.log" 2>&1 &
  pid=$!
  pids+=($pid)
  stacks=($pid)
  await_window $pid 60 >/dev/null
  # A first start plays on the server it reaches: its output on the server's playback.
  await_playing 30 || { echo "$name: the application is not playing on the server" >&2; exit 1; }
  sleep 1

  kill -STOP $server
  sleep "$held"
  asked=$(now_ms)
  kill -TERM $pid
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || { gone=$(($(now_ms) - asked)); break; }; sleep 0.01; done
  kill -CONT $server
  [ -n "$gone" ] || { echo "$name: the application still ran 3 s after SIGTERM" >&2; exit 1; }
  status=0
  wait $pid || status=$?
  echo "$name: server held ${held} s, then gone ${gone} ms after SIGTERM, status $status"
  [ $status -eq 0 ] || { echo "$name: the application exited with $status" >&2; exit 1; }
  grep -q 'name="filterState"' "$home/.config/Tarvolen.settings" || { echo "$name: no processor state saved" >&2; exit 1; }
}

run_case held-a-moment 0.2
run_case held-past-the-silence-limit 4
