# Sourced by the scripts that run the built application on the JACK server under a virtual display.

# Skips (exit 77) when no JACK server runs, and fails when scripts/test.sh said it had started one.
require_jack_server() {
  if ! timeout 10 jack_lsp >/dev/null 2>&1; then
    if [ -n "${TARVOLEN_EXPECT_JACK:-}" ]; then
      echo "no JACK server, though scripts/test.sh started one" >&2
      exit 1
    fi
    echo "no JACK server running (start: jackd -d dummy -r 48000 -p 128): skipped"
    exit 77
  fi
}

# The id of the shown window "Tarvolen": JUCE also keeps unmapped windows of that name while it builds it.
shown() {
  for id in $(xwininfo -root -tree 2>/dev/null | grep -F '"Tarvolen"' | awk '{print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return; }
  done
}

# Runs the command given in place of this (background) shell, killed when the shell that started it ends, however
# it ends (setpriv's parent-death signal, where setpriv has one): a JACK server started for tests never outlives
# them. SIGKILL, as a server whose client died without closing can hang on SIGTERM.
tied_to_this_shell() {
  if setpriv --pdeathsig KILL true 2>/dev/null; then
    exec setpriv --pdeathsig KILL "$@"
  fi
  exec "$@"
}

# Prints, on stderr, the thread stacks of each process named that still runs: where a process that was waited on
# for too long stands, before it is killed. Bounded: a process stuck in the kernel must not hold the report.
print_stacks() {
  local pid
  for pid in "$@"; do
    kill -0 "$pid" 2>/dev/null || continue
    echo "----- thread stacks of process $pid ($(ps -o comm= -p "$pid" 2>/dev/null || echo ?))" >&2
    if command -v gdb >/dev/null; then
      timeout 30 gdb -batch -p "$pid" -ex "thread apply all bt" </dev/null 2>&1 | grep -v '^\[New LWP' >&2 || true
    else
      echo "(gdb is not installed: scripts/install-deps.sh installs it)" >&2
    fi
  done
}

# Stops process $1: SIGTERM, up to $2 seconds (default 5) to end, then its thread stacks and SIGKILL and up to 5 s
# more; reaps it when it is a child of this shell. Never waits unbounded on a process that may not end (one whose
# message thread is blocked ignores SIGTERM for ever). A client killed outright in the middle of a cycle can stall a
# synchronous server, hence the time to end of its own first.
stop_process() {
  local pid=$1 grace=${2:-5} _
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  for _ in $(seq $((grace * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "process $pid ($(ps -o comm= -p "$pid" 2>/dev/null || echo ?)) still running ${grace} s after SIGTERM: killed" >&2
    print_stacks "$pid"
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  kill -0 "$pid" 2>/dev/null || wait "$pid" 2>/dev/null || true
}

# Asks the application (process $1) to quit, and kills it only after five seconds.
stop_app() {
  stop_process "$1" 5
}

# Waits up to $2 seconds for process $1, a child of this shell, to end and sets "status" to its exit status;
# false, with the process still running, when it has not ended by then.
await_exit() {
  local _
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then
      status=0
      wait "$1" || status=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# What explains a failure, on stderr: the files named (the program's and the server's logs; those missing are
# passed over), the connections of the JACK server, and the thread stacks of each process of the list "stacks"
# that still runs. Every step is bounded: a stalled server or program must not hold the report.
report_failure() {
  local file
  for file in "$@"; do
    [ -f "$file" ] || continue
    echo "----- $file (last 200 lines)" >&2
    tail -n 200 "$file" >&2
  done
  echo "----- jack_lsp -c (server ${JACK_DEFAULT_SERVER:-default})" >&2
  timeout 10 jack_lsp -c >&2 2>&1 || echo "(no answer from the JACK server)" >&2
  print_stacks ${stacks[@]+"${stacks[@]}"}
}

# Waits up to $2 seconds for the window of the application (process $1) and prints its id; fails when the
# application ends first or the time passes, saying which.
await_window() {
  local id
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(shown || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$1" 2>/dev/null || { echo "the application ended before its window opened" >&2; return 1; }
    sleep 0.1
  done
  echo "no window \"Tarvolen\" within $2 s" >&2
  return 1
}

# Makes a scratch folder "$work" named after the script ($1), a list "pids" of the background processes it starts
# and a list "stacks" of those whose thread stacks explain a failure (the program's). At the script's exit a
# failure (any status but 0 and 77, a skip) prints the logs in the folder, the JACK connections and those stacks;
# then each process is stopped with a bounded wait, the last started first, and the folder removed.
make_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-$$-XXXXXX")
  pids=()
  stacks=()
  trap 'end_scratch $?' EXIT
}

end_scratch() {
  local status=$1 i
  trap - EXIT
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    echo "===== failed with status $status: what the processes left" >&2
    report_failure "$work"/*.log
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_process "${pids[i]}" 5; done
  rm -rf "$work"
  exit "$status"
}

# Waits up to $1 seconds for the program's first output to reach the server's "system:playback_1"; false when it
# has not by then. Each look is a JACK client of its own: a few a second.
await_playing() {
  local until=$((SECONDS + $1)) connected
  while [ $SECONDS -lt $until ]; do
    connected=$(timeout 10 jack_lsp -c 2>/dev/null | awk '/^Tarvolen[^ ]*:out_1$/ {getline; print $1}' || true)
    [ "$connected" = system:playback_1 ] && return 0
    sleep 0.25
  done
  return 1
}
