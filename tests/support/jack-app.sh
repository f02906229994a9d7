# Sourced by the scripts that run the built application on the JACK server under a virtual display.

# Skips (exit 77) when no JACK server runs, and fails when scripts/test.sh said it had started one.
require_jack_server() {
  if ! jack_lsp >/dev/null 2>&1; then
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

# Asks the application (process $1) to quit, and kills it only after five seconds: a client killed outright in
# the middle of a cycle can stall a synchronous server for the tests after this one.
stop_app() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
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

# Makes a scratch folder "$work" named after the script ($1) and a list "pids" of the background processes it
# starts; the script's exit stops them and removes the folder.
make_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-$$-XXXXXX")
  pids=()
  trap 'for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT
}
