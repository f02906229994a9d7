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
