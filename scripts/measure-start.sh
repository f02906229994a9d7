#!/usr/bin/env bash
# How long the built application takes to start, the way a player meets it: from exec to the window on the
# screen and to its first drawing, with a private dummy JACK server (48 kHz, 128 frames) and without any, under a
# private Xvfb (black root, no window manager) with a fresh scratch home each time. Each start prints the time to
# the window being mapped, the time to its first drawn pixel (read from Xvfb's frame buffer file every 2 ms), the
# time to the audio interface playing (the JACK client's thread, "Tarvolen audio", running in the process; -1 when
# none runs within 3 s of the first drawing, as without a server on a machine with no sound card), and the CPU time
# the process and its main thread had spent by the first drawing (user + system), which a busy machine does not
# inflate; then the median of each column. The machine's load average is printed first: say it with the figures.
# Usage: measure-start.sh [application] [starts per case, default 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/release/app/TarvolenApp_artefacts/Release/Standalone/Tarvolen}
starts=${2:-5}
[ -x "$app" ] || { echo "no application at $app (build it: scripts/build.sh release TarvolenApp_Standalone)" >&2; exit 1; }
for tool in Xvfb xwininfo jackd jack_lsp python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
source "$root/tests/support/jack-app.sh" # stop_process, make_scratch

make_scratch tarvolen-start
mkdir -p "$work/fb"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -br -fbdir "$work/fb" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# One start: the application exec'd by the timer itself, so that the clock starts at the exec.
start_once() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_MUSIC_DIR="$work/home/Music"
  rm -rf "$HOME"
  mkdir -p "$HOME"
  python3 - "$app" "$work/fb/Xvfb_screen0" <<'PY'
import os, struct, subprocess, sys, time
app, fb = sys.argv[1], sys.argv[2]
ticks = os.sysconf("SC_CLK_TCK")

def cpu(path):
    fields = open(path).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks

def frame_buffer():
    # An XWD file: its header's size and colour count, then the pixels, 32 bits each on a 24-bit screen.
    with open(fb, "rb") as f:
        header = f.read(100)
        size, ncolors = struct.unpack(">I", header[:4])[0], struct.unpack(">I", header[76:80])[0]
        width, height = struct.unpack(">I", header[16:20])[0], struct.unpack(">I", header[20:24])[0]
        line = struct.unpack(">I", header[48:52])[0]
        return size + 12 * ncolors, width, height, line

offset, width, height, line = frame_buffer()
fd = os.open(fb, os.O_RDONLY)
def drawn():
    data = os.pread(fd, line * height, offset)
    return data.count(0) < len(data) - 64 # a few pixels that are not black

def playing(pid):
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return False
    for task in tasks:
        try:
            if open(f"/proc/{pid}/task/{task}/comm").read().strip() == "Tarvolen audio":
                return True
        except OSError:
            pass
    return False

def mapped():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for row in tree.splitlines():
        if '"Tarvolen"' in row:
            info = subprocess.run(["xwininfo", "-id", row.split()[0]], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                return True
    return False

start = time.monotonic()
process = subprocess.Popen([app], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shown = painted = audio = None
main_cpu = all_cpu = 0.0
while time.monotonic() - start < 60 and process.poll() is None:
    now = time.monotonic() - start
    if shown is None and mapped():
        shown = now
    if painted is None and drawn():
        painted = now
        main_cpu = cpu(f"/proc/{process.pid}/task/{process.pid}/stat")
        all_cpu = cpu(f"/proc/{process.pid}/stat")
    if audio is None and playing(process.pid):
        audio = now
    if shown is not None and painted is not None and (audio is not None or now > painted + 3):
        break
    time.sleep(0.002)
process.terminate()
try:
    process.wait(10)
except subprocess.TimeoutExpired:
    process.kill()
    process.wait()
if shown is None or painted is None:
    print("no window within 60 s")
else:
    print(f"{shown:.3f} {painted:.3f} {audio if audio is not None else -1:.3f} {all_cpu:.2f} {main_cpu:.2f}")
PY
}

run_case() {
  local rows=()
  printf '%s\n' "$1: window mapped (s), first drawing (s), interface playing (s), process CPU by the drawing (s), main thread CPU (s)"
  for _ in $(seq "$starts"); do
    rows+=("$(start_once)")
    printf '    %s\n' "${rows[-1]}"
    sleep 1 # the server lets the last client go
  done
  printf '%s\n' "${rows[@]}" | awk '
    NF == 5 { for (i = 1; i <= 5; i++) v[i, n] = $i; n++ }
    END {
      if (n == 0) exit
      printf "    median"
      for (i = 1; i <= 5; i++) {
        for (a = 0; a < n; a++) s[a] = v[i, a]
        for (a = 0; a < n; a++) for (b = a + 1; b < n; b++) if (s[b] < s[a]) { t = s[a]; s[a] = s[b]; s[b] = t }
        printf " %s", s[int(n / 2)]
      }
      printf "\n"
    }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="tarvolen-start-none-$$" # no server of that name: the start without JACK
run_case "without a JACK server"

export JACK_DEFAULT_SERVER="tarvolen-start-$$"
jackd -r -S -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
run_case "with a dummy JACK server"
