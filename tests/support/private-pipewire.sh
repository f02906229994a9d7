# Sourced by the tests that need a real PipeWire: a private one, with no hardware, that nothing else on the machine
# reaches and that leaves nothing behind.
#
#   private_pipewire_start [folder]   starts D-Bus, pipewire and wireplumber with a home, configuration and runtime
#                                     folder of their own under the folder (a new one under TMPDIR when none is given,
#                                     removed by the stop); exports what a client needs to reach this server
#                                     (XDG_RUNTIME_DIR, PIPEWIRE_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS) and
#                                     PRIVATE_PIPEWIRE_HOME, a home whose ~/.asoundrc routes ALSA's "default" to it
#   private_pipewire_restart          stops pipewire and wireplumber and starts them again, as a desktop's restart does
#   private_pipewire_pause / _resume  the two halves of a restart, for a test that holds the server down a while
#   private_pipewire_resume_server / _resume_session
#                                     _resume in two steps: pipewire, whose socket then answers with no interface
#                                     on its JACK side, then wireplumber, which gives the interface its ports
#   private_pipewire_stop             stops everything it started, each within a bound, and removes its folder
#   private_pipewire_asoundrc home    writes home/.asoundrc sending ALSA's "default" to PipeWire
#
# The server carries a fake two-in, two-out interface named like a USB card's duplex profile: the sink
# "alsa_output.usb-Fake_Interface-00.analog-stereo" ("Fake Interface Analog Stereo"), whose monitor carries what is
# played to it, and the source "alsa_input.usb-Fake_Interface-00.analog-stereo", which plays whatever is played into
# the sink "fake_interface_feed" (a test's tone: `pw-cat -p --target fake_interface_feed ...`).
# JACK programs reach it through `pw-jack PROGRAM`, ALSA programs through a home written by private_pipewire_asoundrc.
#
# What drives the graph is PRIVATE_PIPEWIRE_DRIVER's, read at each start and restart (private_pipewire_driver sets it):
#   card         (the default) the fake interface's own sink, a null sink
#   null-sink    a null sink of its own ("fake_graph_clock", no sink a client plays to), the interface following it
#   test-source  a test tone's source of its own (audiotestsrc, "fake_graph_clock"), the interface following it
# An ALSA client through PipeWire's ALSA layer meets different cycles and timing under each.

source "$(dirname "${BASH_SOURCE[0]}")/jack-app.sh" # stop_process

private_pipewire_sink=alsa_output.usb-Fake_Interface-00.analog-stereo
private_pipewire_source=alsa_input.usb-Fake_Interface-00.analog-stereo
private_pipewire_feed=fake_interface_feed

_pp_folder=""
_pp_owns_folder=""
_pp_dbus=""
_pp_pipewire=""
_pp_wireplumber=""
_pp_group=fake-interface

private_pipewire_asoundrc() {
  # pipewire-alsa's files in /etc/alsa/conf.d may or may not be enabled on a machine: these are its own, read here.
  cat >"$1/.asoundrc" <<'EOF'
</usr/share/alsa/alsa.conf.d/50-pipewire.conf>
</usr/share/alsa/alsa.conf.d/99-pipewire-default.conf>
EOF
}

# The node that drives the graph in place of the interface's sink, for PRIVATE_PIPEWIRE_DRIVER: a driver ranked above
# PipeWire's own (its dummy driver's 20000), in one group with the interface's nodes, so that it drives them and every
# client linked to them; it carries no media class, so that no client is linked to it.
_pp_driver_object() {
  local factory
  case "${PRIVATE_PIPEWIRE_DRIVER:-card}" in
    card) return 0 ;;
    null-sink) factory=support.null-audio-sink ;;
    test-source) factory=audiotestsrc ;;
    *) echo "unknown PRIVATE_PIPEWIRE_DRIVER ${PRIVATE_PIPEWIRE_DRIVER}" >&2; return 1 ;;
  esac
  cat <<EOF
  { factory = adapter
    args = {
      factory.name     = $factory
      node.name        = "fake_graph_clock"
      node.description = "Fake graph clock"
      audio.position   = [ FL FR ]
      node.driver      = true
      priority.driver  = 30000
      node.group       = "$_pp_group"
      node.always-process = true
      object.linger    = true
    }
  }
EOF
}

_pp_write_config() {
  local config="$_pp_folder/home/.config/pipewire/pipewire.conf.d" driver group=""
  mkdir -p "$config"
  driver=$(_pp_driver_object) || return 1
  [ -z "$driver" ] || group="node.group = \"$_pp_group\""
  cat >"$config/fake-interface.conf" <<EOF
context.spa-libs = {
  audiotestsrc = audiotestsrc/libspa-audiotestsrc
}
context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = "$private_pipewire_sink"
      node.description = "Fake Interface Analog Stereo"
      media.class      = "Audio/Sink"
      audio.position   = [ FL FR ]
      object.linger    = true
      device.name      = "alsa_card.usb-Fake_Interface-00"
      device.description = "Fake Interface"
      $group
    }
  }
$driver
]
context.modules = [
  { name = libpipewire-module-loopback
    args = {
      node.description = "Fake Interface Analog Stereo"
      audio.position   = [ FL FR ]
      $group
      capture.props = {
        node.name        = "$private_pipewire_feed"
        node.description = "Fake Interface feed"
        media.class      = "Audio/Sink"
        node.always-process = true
      }
      playback.props = {
        node.name        = "$private_pipewire_source"
        node.description = "Fake Interface Analog Stereo"
        media.class      = "Audio/Source"
        device.name      = "alsa_card.usb-Fake_Interface-00"
        node.always-process = true
      }
    }
  }
]
EOF
}

# The environment of the server's own processes: the private home, configuration and runtime folder. Run with exec,
# so that the process started in the background is the server itself and its pid is the server's; killed when the
# shell that started it ends, however it ends (tied_to_this_shell).
_pp_env() {
  tied_to_this_shell env -u PIPEWIRE_REMOTE -u JACK_DEFAULT_SERVER HOME="$_pp_folder/home" XDG_CONFIG_HOME="$_pp_folder/home/.config" XDG_RUNTIME_DIR="$_pp_folder/run" \
    XDG_STATE_HOME="$_pp_folder/home/.local/state" XDG_DATA_HOME="$_pp_folder/home/.local/share" \
    PIPEWIRE_RUNTIME_DIR="$_pp_folder/run" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$@"
}

# Waits up to $1 seconds for the fake interface's sink and source to be in the graph, wireplumber's work done.
_pp_await_graph() {
  local _
  for _ in $(seq $(($1 * 10))); do
    if nodes=$(timeout 5 pw-cli ls Node 2>/dev/null) \
        && grep -q "node.name = \"$private_pipewire_sink\"" <<<"$nodes" \
        && grep -q "node.name = \"$private_pipewire_source\"" <<<"$nodes" \
        && timeout 5 pw-metadata -n default 0 2>/dev/null | grep -q default.audio.sink; then
      return 0
    fi
    sleep 0.1
  done
  echo "the private PipeWire showed no fake interface within $1 s" >&2
  return 1
}

# The server alone: its socket answers, but without its session manager no node has its ports yet, and a JACK client
# lists no interface (as at a login whose session manager starts late).
_pp_start_pipewire() {
  local _
  rm -f "$_pp_folder/run/pipewire-0" "$_pp_folder/run/pipewire-0.lock"
  (_pp_env pipewire) >>"$_pp_folder/pipewire.log" 2>&1 &
  _pp_pipewire=$!
  for _ in $(seq 100); do
    [ -S "$_pp_folder/run/pipewire-0" ] && break
    kill -0 "$_pp_pipewire" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -S "$_pp_folder/run/pipewire-0" ]; then
    echo "the private PipeWire did not start:" >&2
    tail -n 50 "$_pp_folder/pipewire.log" >&2
    return 1
  fi
}

# The session manager, which gives the fake interface its ports; returns once the interface is in the graph.
_pp_start_session() {
  (_pp_env wireplumber) >>"$_pp_folder/wireplumber.log" 2>&1 &
  _pp_wireplumber=$!
  _pp_await_graph 20 || { tail -n 50 "$_pp_folder/pipewire.log" "$_pp_folder/wireplumber.log" >&2; return 1; }
}

_pp_start_servers() {
  _pp_write_config && _pp_start_pipewire && _pp_start_session
}

# Both told at once, as a desktop's restart stops them: wireplumber told alone can take longer than any wait worth
# writing to end on a loaded machine, while the server going ends it at once.
_pp_stop_servers() {
  kill -TERM $_pp_wireplumber $_pp_pipewire 2>/dev/null
  [ -z "$_pp_wireplumber" ] || stop_process "$_pp_wireplumber" 5
  [ -z "$_pp_pipewire" ] || stop_process "$_pp_pipewire" 5
  _pp_wireplumber=""
  _pp_pipewire=""
}

private_pipewire_start() {
  for tool in pipewire wireplumber pw-cli pw-metadata dbus-daemon; do
    command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; return 1; }
  done
  if [ -n "${1:-}" ]; then
    _pp_folder=$1
    mkdir -p "$_pp_folder"
  else
    _pp_folder=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-pipewire-$$-XXXXXX")
    _pp_owns_folder=1
  fi
  mkdir -p "$_pp_folder/home" "$_pp_folder/run"
  chmod 700 "$_pp_folder/run"
  private_pipewire_asoundrc "$_pp_folder/home"

  # A session bus of its own: wireplumber and the clients look for one, and the desktop's must not be reached.
  (tied_to_this_shell dbus-daemon --session --nofork --nopidfile --address="unix:path=$_pp_folder/run/bus") \
    >"$_pp_folder/dbus.log" 2>&1 &
  _pp_dbus=$!
  local _
  for _ in $(seq 50); do [ -S "$_pp_folder/run/bus" ] && break; sleep 0.1; done
  [ -S "$_pp_folder/run/bus" ] || { echo "no private D-Bus:" >&2; cat "$_pp_folder/dbus.log" >&2; return 1; }
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$_pp_folder/run/bus"
  export XDG_RUNTIME_DIR="$_pp_folder/run" PIPEWIRE_RUNTIME_DIR="$_pp_folder/run"
  export PRIVATE_PIPEWIRE_HOME="$_pp_folder/home"
  unset PIPEWIRE_REMOTE
  _pp_start_servers
}

# The graph's driver from the next start or restart on: card, null-sink or test-source.
private_pipewire_driver() {
  export PRIVATE_PIPEWIRE_DRIVER=$1
}

private_pipewire_restart() {
  _pp_stop_servers
  _pp_start_servers
}

# The halves of a restart: pipewire and wireplumber stopped, then started again (D-Bus and the folder stay).
private_pipewire_pause() {
  _pp_stop_servers
}
private_pipewire_resume() {
  _pp_start_servers
}
# The second half of a restart in two steps: the server, then its session manager.
private_pipewire_resume_server() {
  _pp_start_pipewire
}
private_pipewire_resume_session() {
  _pp_start_session
}

private_pipewire_stop() {
  _pp_stop_servers
  [ -z "$_pp_dbus" ] || stop_process "$_pp_dbus" 5
  _pp_dbus=""
  [ -z "$_pp_owns_folder" ] || rm -rf "$_pp_folder"
  _pp_owns_folder=""
}

# The logs of the private server's processes, for a failure's report.
private_pipewire_logs() {
  local file
  for file in "$_pp_folder"/{pipewire,wireplumber,dbus}.log; do
    [ -s "$file" ] || continue
    echo "----- $file (last 100 lines)" >&2
    tail -n 100 "$file" >&2
  done
}
