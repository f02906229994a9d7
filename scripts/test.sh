#!/usr/bin/env bash
# Builds and runs the tests in three flavours: the whole suite optimised; the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer (halting on the first error, with the fuzz targets run for a bounded time);
# the threaded tests under ThreadSanitizer (a reported race fails the run). Tests run side by side at twice
# the core count, as they must hold under load. Every flavour runs; any failure fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/support/jack-app.sh" # stop_process, tied_to_this_shell

# Each flavour's tests get a /dev/shm of their own where the system allows it (as root: this script in a mount
# namespace of its own, a fresh tmpfs mounted there for each flavour). JACK's registry in /dev/shm holds eight
# servers a user, and a server that dies without unregistering keeps its place until a server of its name starts
# again: any other JACK user of the machine, or a test's server killed, could otherwise fill it for the run. libjack's
# metadata database lies there too. Elsewhere the tests share the machine's /dev/shm as before.
if [ -z "${TARVOLEN_OWN_SHM:-}" ] && [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2> /dev/null; then
  TARVOLEN_OWN_SHM=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
"$root/scripts/install-deps.sh"

# A compiler cache with nothing in it (a fresh machine) has nothing to give this run: every compile would miss and
# pay the cache's own work besides (a second preprocessing of the file, the hashing and storing of its result),
# some 5 to 10 per cent more compile time, for results a fresh machine never asks for again. A cache that developers'
# builds have filled is used as it is.
if command -v ccache > /dev/null && [ "$(ccache --print-stats | awk '$1 == "files_in_cache" { print $2 }')" = 0 ]; then
  export CCACHE_DISABLE=1
fi

export JACK_NO_START_SERVER=1
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:suppressions=$root/scripts/tsan.supp:print_suppressions=0"

# Tests read and write settings under HOME: they get a scratch home, the builds keep the real one (and its ccache).
# Their temporary folders lie in the scratch folder too, so that what a test leaves there is known to be this run's.
# Whatever ends the script, every server it or its tests started is ended by its id: a signal that ends it runs the
# same road as its end.
scratch=$(mktemp -d)
trap 'stop_xvfb; stop_jack; end_leftovers > /dev/null || true; drop_shm; rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$scratch/home" "$scratch/tmp"
test_env=(HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_MUSIC_DIR="$scratch/home/Music" TMPDIR="$scratch/tmp")

# The tests' display: a virtual X server of the run's own, started and ended by its id (xvfb-run may leave its server
# running after its command failed).
xvfb_pid=""
start_xvfb() {
  local display="$scratch/display" _
  : > "$display"
  tied_to_this_shell Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$display" > "$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
  done
  if ! [ -s "$display" ]; then
    echo "could not start Xvfb:" >&2
    cat "$scratch/xvfb.log" >&2
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$display")"
}
stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  stop_process "$xvfb_pid" 5
  xvfb_pid=""
}

# The audio-device tests run on a dummy JACK server, named for this run so that runs side by side never meet.
# Synchronous (-S) with a long client timeout (-t, ms), so that a slow cycle (a sanitized build runs several
# times slower than real time) never hands a client another client's half-written buffer.
# With a server expected, a JACK test that finds none fails instead of skipping. It runs only while a flavour's
# tests do: idle, it still wakes for every period, a few per cent of a core through the builds.
jack_pid=""
start_jack() {
  # The scripts that run the application print the server's log when they fail.
  export JACK_DEFAULT_SERVER="tarvolen-test-$$" TARVOLEN_EXPECT_JACK=1 TARVOLEN_JACK_LOG="$scratch/jackd.log"
  for realtime in "" "-r"; do # without real-time scheduling where the system refuses it
    tied_to_this_shell jackd $realtime -S -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 > "$scratch/jackd.log" 2>&1 &
    jack_pid=$!
    for _ in $(seq 50); do
      jack_lsp > /dev/null 2>&1 && return 0
      kill -0 "$jack_pid" 2> /dev/null || break
      sleep 0.1
    done
    stop_jack
  done
  echo "could not start a JACK server:" >&2
  cat "$scratch/jackd.log" >&2
  return 1
}
stop_jack() {
  [ -n "$jack_pid" ] || return 0
  stop_process "$jack_pid" 30 # bounded: a server stalled by a client may never end on SIGTERM
  jack_pid=""
}

# A fresh /dev/shm for a flavour's tests, in this script's own mount namespace only; put away after them.
own_shm=""
fresh_shm() {
  [ -n "${TARVOLEN_OWN_SHM:-}" ] || return 0
  if mount -t tmpfs -o mode=1777,nosuid,nodev tarvolen-shm /dev/shm; then
    own_shm=1
  else
    echo "no /dev/shm of the tests' own: they share the machine's" >&2
  fi
}
drop_shm() {
  [ -n "$own_shm" ] || return 0
  umount --lazy /dev/shm
  own_shm=""
}

# The PipeWire tests (label "pipewire") each run on a private PipeWire of their own, which
# tests/support/private-pipewire-run.sh starts and stops around the test: a test restarts its server, so none is
# shared. With the suite, one that finds PipeWire missing fails instead of skipping; a flavour that leaves one of
# those servers running (a test killed at its timeout takes no server down with it) fails, and they are ended.
export TARVOLEN_EXPECT_PIPEWIRE=1
# Ends whatever this run's tests left running, a private PipeWire's servers and session bus above all, and says what;
# false when nothing was left. Each test process carries the run's own temporary folder in its environment (a server
# it started, in its runtime folder's path as well), which no other run's process does.
end_leftovers() {
  local pid found=1
  for pid in $(ls /proc | grep -x '[0-9]*'); do
    [ "$pid" != $$ ] || continue
    if { tr '\0' '\n' < "/proc/$pid/environ" | grep -q -x -F -e "TMPDIR=$scratch/tmp" -e "XDG_RUNTIME_DIR=$scratch/tmp"; } 2> /dev/null \
      || { tr '\0' '\n' < "/proc/$pid/environ" | grep -q -F "XDG_RUNTIME_DIR=$scratch/tmp/"; } 2> /dev/null \
      || { tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q -F "$scratch/tmp/"; } 2> /dev/null; then
      echo "a test's process was left running: $pid ($(ps -o comm= -p "$pid")), ended" >&2
      stop_process "$pid" 5
      found=0
    fi
  done
  return $found
}

jobs=$((2 * $(nproc)))
summary=()
failed=0
for flavour in release sanitize tsan; do
  echo "=== $flavour: build"
  # What the tests run, and nothing else (the run command builds the benchmarks with the rest of the release tree).
  if ! "$root/scripts/build.sh" "$flavour" tarvolen_tests; then
    summary+=("$flavour: build failed")
    failed=1
    continue
  fi
  echo "=== $flavour: tests"
  log="$scratch/$flavour.log"
  status=0
  fresh_shm
  start_jack
  start_xvfb
  env "${test_env[@]}" ctest --test-dir "$root/build/$flavour" -j "$jobs" --no-tests=error \
    --output-on-failure 2>&1 | tee "$log" || status=1
  stop_xvfb
  stop_jack
  drop_shm
  end_leftovers && status=1
  grep -q -E '[1-9][0-9]* tests failed' "$log" && status=1
  line=$(grep -E 'tests passed|tests failed' "$log" | tail -n 1 || true)
  summary+=("$flavour: ${line:-no test summary}")
  [ $status -eq 0 ] || failed=1
done
echo "=== Totals"
printf '%s\n' "${summary[@]}"
exit $failed
