#!/usr/bin/env bash
# Runs a command on a private PipeWire of its own (private-pipewire.sh) and stops the server after it, whatever the
# command's end. The command gets a scratch home whose ~/.asoundrc sends ALSA's "default" to that server, the variables
# that reach it, PRIVATE_PIPEWIRE=1, and no JACK server name (a JACK client reaches PipeWire through pw-jack).
# With --pw-jack the command runs under pw-jack: its JACK library is PipeWire's.
# Exits with the command's status; 77 (a skip) when PipeWire is not installed, unless TARVOLEN_EXPECT_PIPEWIRE is set
# (scripts/test.sh sets it: the suite must not pass by skipping).
# While it runs, the command (a test) may restart the server, or stop it and start it again, by running the command
# line in PRIVATE_PIPEWIRE_RESTART, PRIVATE_PIPEWIRE_STOP or PRIVATE_PIPEWIRE_START: it returns once that is done (for
# a start or restart, once the fake interface is back), with status 0 when it went well. A start may come in two
# steps instead, PRIVATE_PIPEWIRE_START_SERVER (the server answers, with no interface yet) and
# PRIVATE_PIPEWIRE_START_SESSION (its session manager, which brings the interface). "$PRIVATE_PIPEWIRE_DRIVEN_BY KIND"
# restarts the server with KIND driving its graph (card, null-sink or test-source: private-pipewire.sh), which
# PRIVATE_PIPEWIRE_DRIVER chooses for the first start. This script does the work,
# so that the servers stay its children and are stopped, and reaped, at its end.
# Usage: private-pipewire-run.sh [--pw-jack] command [arguments...]
#        private-pipewire-run.sh --request restart|stop|start|start-server|start-session|driven-by KIND
#                                                                                   (what those variables run)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --request ]; then
  [ -p "${PRIVATE_PIPEWIRE_REQUESTS:-}" ] || { echo "no private PipeWire to ask" >&2; exit 1; }
  reply=$(mktemp -u "${PRIVATE_PIPEWIRE_REQUESTS}.reply-XXXXXX")
  mkfifo "$reply"
  echo "$2${3:+=$3} $reply" >"$PRIVATE_PIPEWIRE_REQUESTS"
  read -r status <"$reply"
  rm -f "$reply"
  exit "${status:-1}"
fi

source "$here/private-pipewire.sh"

wrap=()
if [ "${1:-}" = --pw-jack ]; then
  wrap=(pw-jack)
  shift
fi
for tool in pipewire wireplumber ${wrap[@]+"${wrap[@]}"}; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (scripts/install-deps.sh installs it)" >&2
    [ -n "${TARVOLEN_EXPECT_PIPEWIRE:-}" ] && exit 1
    exit 77
  fi
done

folder=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-pipewire-$$-XXXXXX")
command=""
# Whatever the end (the command's, a signal, a test runner's timeout), the command and the servers are stopped and
# the folder goes; killed outright, the servers still end with this shell (private-pipewire.sh ties them to it).
trap '[ -z "$command" ] || stop_process "$command" 5; private_pipewire_stop; rm -rf "$folder"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
private_pipewire_start "$folder/server" || { private_pipewire_logs; exit 1; }
home="$folder/home"
mkdir -p "$home"
private_pipewire_asoundrc "$home"

requests="$folder/requests"
mkfifo "$requests"
exec 7<>"$requests" # held open for reading and writing: never an end of file between two requests
export PRIVATE_PIPEWIRE_REQUESTS="$requests"
export PRIVATE_PIPEWIRE_RESTART="bash $here/private-pipewire-run.sh --request restart"
export PRIVATE_PIPEWIRE_STOP="bash $here/private-pipewire-run.sh --request stop"
export PRIVATE_PIPEWIRE_START="bash $here/private-pipewire-run.sh --request start"
export PRIVATE_PIPEWIRE_START_SERVER="bash $here/private-pipewire-run.sh --request start-server"
export PRIVATE_PIPEWIRE_START_SESSION="bash $here/private-pipewire-run.sh --request start-session"
export PRIVATE_PIPEWIRE_DRIVEN_BY="bash $here/private-pipewire-run.sh --request driven-by"
# The command's end is one more line on the same pipe, so that the requests are read without a timeout (a read that
# times out in the middle of a line loses what it had read).
# The command runs under a shell that reports its end; each ends with the one that started it, however that ends
# (setpriv's parent-death signal, where setpriv has one), so that nothing of the test outlives this script.
tie=()
setpriv --pdeathsig TERM true 2>/dev/null && tie=(setpriv --pdeathsig TERM)
${tie[@]+"${tie[@]}"} bash -c '"$@" 7<&-; echo "ended $?" >&7' reporter \
  ${tie[@]+"${tie[@]}"} env -u JACK_DEFAULT_SERVER HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" \
  PRIVATE_PIPEWIRE=1 ${wrap[@]+"${wrap[@]}"} "$@" &
command=$!
status=1
while read -r -u 7 request reply; do
  case "$request" in
    ended) status=$reply; break ;;
    restart) private_pipewire_restart ;;
    stop) private_pipewire_pause ;;
    start) private_pipewire_resume ;;
    start-server) private_pipewire_resume_server ;;
    start-session) private_pipewire_resume_session ;;
    driven-by=*) private_pipewire_driver "${request#driven-by=}" && private_pipewire_restart ;;
    *) echo "unknown request $request" >&2; false ;;
  esac
  echo $? >"$reply"
done
wait $command
command=""
if [ $status -ne 0 ] && [ $status -ne 77 ]; then
  private_pipewire_logs
fi
exit $status
