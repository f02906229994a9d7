#!/usr/bin/env python3
"""Starts of the built program, each pressed Play at one moment of its start, on the JACK server the environment names
(jackd's, or PipeWire's through the tool prefix given): run-application-playing-from-its-first-frame.sh sets the
scene (a private Xvfb whose frame buffer is a file, the server, the busy loops) and reads the table this prints.

First a start with no saved setup is played through its Play once the interface shows identified, and quit: the
setup it saves, the confirmed interface on this server, is every later start's. Then, for each moment, starts with that
setup in a fresh home, a real click on Play at that moment: at the window's mapping, at its first frame (the frame
buffer read every 2 ms), and 100, 300 and 1000 ms after the first frame; and starts left unpressed, to show the
output silent without a press. The first frame is read where the setup screen draws its device light and the first
verdict's tag: red there is "Nenhuma interface encontrada" (or a lost interface), which the first frame must never
show while the confirmed interface's server answers. A press must play: a tone sent into the program's first input
is heard on its first output, recorded by a JACK client, within 60 s of the press (a press lost leaves it muted for
good, and busy loops can hold the server's own answers for seconds); each start's time from the press to the tone
heard is printed, which counts the tone's client starting and a second's recording.

Usage: play-from-the-first-frame.py <application> <frame buffer file> <scratch folder> <starts per moment>
           <server name for the table> [JACK tool prefix, e.g. pw-jack]
Prints one line per start and the table; exits 1 when any start failed.
"""
import ctypes
import os
import shlex
import shutil
import struct
import subprocess
import sys
import time
import wave

app, frame_buffer_file, work, starts, server = sys.argv[1:6]
starts = int(starts)
tools = shlex.split(sys.argv[6]) if len(sys.argv) > 6 else []

# The editor's spots (1320 x 870, at scale 1 on the 1600 x 1000 screen), as the setup screen's other test reads them.
SCREEN = (1600, 1000)
EDITOR = (1320, 870)
WINDOW_BACKGROUND = (0x0B, 0x0C, 0x0F)
LIGHT = (103, 115)
FIRST_VERDICT_TAG = (700, 361)
PLAY = (1215, 826)
COLOURS = {"green": (0x34, 0xC7, 0x59), "yellow": (0xFF, 0xD6, 0x0A), "red": (0xFF, 0x45, 0x3A)}
# What the device card says in each colour of its light (ui/setup/AudioSetupVerdicts.cpp, deviceState).
LIGHT_TEXTS = {"yellow": "Procurando a interface...", "green": "Interface identificada",
               "red": "Nenhuma interface encontrada / Interface desconectada"}
HEARD_PEAK = 0.01
SILENT_PEAK = 1e-4
# A press lost leaves the output muted for good; a loaded machine can hold the server's own answers for seconds.
PLAY_BOUND_S = 60.0
display = None  # the Display, opened by main
MOMENTS = [("mapped", None), ("first frame", 0), ("first frame + 100 ms", 100), ("first frame + 300 ms", 300),
           ("first frame + 1000 ms", 1000), ("no press", None)]
# On a private PipeWire (private-pipewire-run.sh), one start more, its server answering with the interface still to
# come (its session manager started a second after the press): the start looks for the interface until it comes, and
# the press made meanwhile is kept for it, which on a server up at the start the first look has ended before.
COMING = "first frame, interface coming"
SERVER_STEPS = [os.environ.get(step) for step in ("PRIVATE_PIPEWIRE_STOP", "PRIVATE_PIPEWIRE_START_SERVER",
                                                  "PRIVATE_PIPEWIRE_START_SESSION")]
if all(SERVER_STEPS):
    MOMENTS.insert(-1, (COMING, 0))


def server_step(index):
    if subprocess.run(shlex.split(SERVER_STEPS[index])).returncode != 0:
        raise RuntimeError("the private PipeWire did not take the step " + SERVER_STEPS[index])


def jack(*arguments, **options):
    return subprocess.run(tools + list(arguments), capture_output=True, text=True, timeout=60, **options)


class FrameBuffer:
    """Xvfb's screen as the XWD file it keeps up to date (-fbdir): pixels read without asking the X server."""

    def __init__(self, path):
        with open(path, "rb") as f:
            header = f.read(100)
        size, = struct.unpack(">I", header[0:4])
        self.width, self.height = struct.unpack(">II", header[16:24])
        self.line, = struct.unpack(">I", header[48:52])
        colours, = struct.unpack(">I", header[76:80])
        self.offset = size + 12 * colours
        self.fd = os.open(path, os.O_RDONLY)

    def pixel(self, x, y):
        # 32 bits a pixel, least significant byte first: blue, green, red.
        b, g, r = os.pread(self.fd, 3, self.offset + y * self.line + x * 4)
        return r, g, b


def name_of(rgb):
    for name, wanted in COLOURS.items():
        if all(abs(a - b) <= 40 for a, b in zip(rgb, wanted)):
            return name
    return "%02X%02X%02X" % rgb


class Display:
    """The X display, asked and clicked from this process: where a window stands is read and a click is sent within
    a millisecond, where a helper program started for each would take tens of them on a loaded machine."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                                 ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)
        # Told of every window made, mapped, moved or sized on the root, as the X server does it.
        self.x.XSelectInput(self.display, self.root, 1 << 19)  # SubstructureNotifyMask
        self.x.XFlush(self.display)
        self.windows = {}  # window -> [mapped, left, top, width, height]
        # A window that has gone raises an X error, whose default handler would end this process.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        self.x.XSetErrorHandler(self.handler)

    def forget_windows(self):
        """Drops what was told of the windows so far: a new start's are awaited."""
        self.shown_window()
        self.windows.clear()

    def shown_window(self):
        """The window shown whole on the screen at the editor's size, from what the X server has told so far; or None.
        The program's window is mapped a few pixels small at first, then sized, then centred: Play is there once the
        window is sized and on the screen."""
        event = (ctypes.c_long * 24)()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, event)
            raw = bytes(event)
            kind, = struct.unpack_from("<i", raw, 0)
            window, = struct.unpack_from("<Q", raw, 40)
            if kind in (16, 22):  # CreateNotify, ConfigureNotify: the place and size follow the window
                state = self.windows.setdefault(window, [False, 0, 0, 0, 0])
                state[1:] = struct.unpack_from("<iiii", raw, 48)
            elif kind in (18, 19) and window in self.windows:  # UnmapNotify, MapNotify
                self.windows[window][0] = kind == 19
        for window, (mapped, left, top, width, height) in self.windows.items():
            if mapped and (width, height) == EDITOR and left >= 0 and top >= 0 and left + width <= SCREEN[0] \
                    and top + height <= SCREEN[1]:
                return window
        return None

    def top_left(self, window):
        """Where the window stands on the screen now; None once it has gone."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self.x.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                            ctypes.byref(child)):
            return None
        return x.value, y.value

    def click(self, window, x, y):
        """A click of the first button at (x, y) of the window where it stands now, then the pointer off it."""
        left, top = self.top_left(window) or (0, 0)
        self.xtest.XTestFakeMotionEvent(self.display, -1, left + x, top + y, 0)
        self.xtest.XTestFakeButtonEvent(self.display, 1, True, 0)
        self.xtest.XTestFakeButtonEvent(self.display, 1, False, 0)
        self.xtest.XTestFakeMotionEvent(self.display, -1, 0, 0, 0)
        self.x.XFlush(self.display)


def drawn_spots(frames, window, spots):
    """The colours at the spots of the editor, where the window stands now, once every one is drawn (not the root's
    black, nor the background the X server fills a new window with: a frame reaches the buffer in pieces); or None."""
    left, top = display.top_left(window) or (0, 0)
    colours = [frames.pixel(left + x, top + y) for x, y in spots]
    return colours if all(c not in ((0, 0, 0), WINDOW_BACKGROUND) for c in colours) else None


def press_play(window):
    """A real click on Play."""
    display.click(window, *PLAY)


def ports_there():
    listed = jack("jack_lsp").stdout.split()
    return all(any(p.startswith("Tarvolen") and p.endswith(":" + n) for p in listed) for n in ("in_1", "out_1"))


def port(suffix):
    return next(p for p in jack("jack_lsp").stdout.split() if p.startswith("Tarvolen") and p.endswith(":" + suffix))


def peak_of_a_recording(path):
    """The peak of a second of the program's first output, 0..1."""
    if os.path.exists(path):
        os.remove(path)
    jack("jack_rec", "-f", path, "-d", "1", "-b", "16", port("out_1"))
    try:
        with wave.open(path) as w:
            data = w.readframes(w.getnframes())
    except (OSError, EOFError, wave.Error):
        return 0.0
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    return max((abs(s) for s in samples), default=0) / 32768.0


class Start:
    """One start of the program in a home of its own, the saved settings (if any) copied in."""

    def __init__(self, name, settings):
        self.home = os.path.join(work, name)
        if settings:
            shutil.copytree(settings, self.config())
        else:
            os.makedirs(self.config())
        environment = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                           XDG_MUSIC_DIR=os.path.join(self.home, "Music"))
        self.log = open(os.path.join(self.home, "app.log"), "w")
        display.forget_windows()
        self.process = subprocess.Popen([app], stdout=self.log, stderr=subprocess.STDOUT, env=environment)
        self.metro = None

    def alive(self):
        return self.process.poll() is None

    def await_(self, condition, seconds, what):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            value = condition()
            if value:
                return value
            if not self.alive():
                raise RuntimeError("the program ended while awaiting " + what)
            time.sleep(0.002)
        raise RuntimeError("no %s within %d s" % (what, seconds))

    def send_tone(self):
        """A tone into the program's first input, from a client of its own."""
        self.metro = subprocess.Popen(tools + ["jack_metro", "-n", "tone", "-b", "1200", "-A", "0.5", "-f", "440",
                                               "-D", "40"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until = time.monotonic() + 60
        while time.monotonic() < until:
            source = [p for p in jack("jack_lsp").stdout.split() if p.startswith("tone:")]
            if source and jack("jack_connect", source[0], port("in_1")).returncode == 0:
                return
            time.sleep(0.05)
        raise RuntimeError("the tone could not be sent into the program's input")

    def config(self):
        """The configuration folder: the holder's settings and the program's own, the confirmed interface among them."""
        return os.path.join(self.home, ".config")

    def stop(self):
        if self.metro is not None:
            self.metro.terminate()
            self.metro.wait()
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        return self.process.returncode


def confirmed_setup(frames):
    """The settings a start played through Play on this server saves: its confirmed interface."""
    start = Start("first-start", None)
    try:
        window = start.await_(display.shown_window, 60, "window")
        start.await_(lambda: name_of((drawn_spots(frames, window, [LIGHT]) or [(0, 0, 0)])[0]) == "green", 60,
                     "interface identified on the first start")
        start.await_(ports_there, 30, "JACK ports of the program")
        start.send_tone()
        # One press, as each later start's: a press lost is the fault looked for, which a press again would hide.
        press_play(window)
        until = time.monotonic() + PLAY_BOUND_S
        while peak_of_a_recording(os.path.join(start.home, "out.wav")) <= HEARD_PEAK:
            if time.monotonic() > until:
                raise RuntimeError("the first start did not play through Play")
    finally:
        status = start.stop()
    if status != 0:
        raise RuntimeError("the first start exited with %s" % status)
    saved = os.path.join(work, "confirmed")
    shutil.copytree(start.config(), saved)
    with open(os.path.join(saved, "Tarvolen", "Tarvolen.settings")) as f:
        if "audio.confirmed" not in f.read():
            raise RuntimeError("the first start saved no confirmed interface")
    return saved


class Outcome:
    """What one start showed and did."""

    def __init__(self, moment, press):
        self.moment, self.press = moment, press
        self.light = self.tag = "?"        # the first frame's device light and first verdict tag
        self.light_at_press = "?"          # the light as the press came: yellow while the start still looks
        self.heard_after = None            # seconds from the press to the tone heard
        self.fault = ""


def one_start(name, moment, moment_ms, press, frames, settings):
    session_due = moment == COMING
    if session_due:
        server_step(0)
        server_step(1)
    start = Start(name, settings)
    outcome = Outcome(moment, press)

    def start_session():
        nonlocal session_due
        if session_due:
            session_due = False
            server_step(2)

    def press_now():
        drawn = drawn_spots(frames, window, [LIGHT])
        outcome.light_at_press = name_of(drawn[0]) if drawn else "undrawn"
        press_play(window)
        return time.monotonic()

    try:
        window = start.await_(display.shown_window, 60, "window")
        if press and moment_ms is None:
            pressed_at = press_now()
        first = start.await_(lambda: drawn_spots(frames, window, [LIGHT, FIRST_VERDICT_TAG]), 60, "first frame")
        framed_at = time.monotonic()
        outcome.light, outcome.tag = (name_of(colour) for colour in first)
        if press and moment_ms is not None:
            time.sleep(max(0.0, framed_at + moment_ms / 1000 - time.monotonic()))
            pressed_at = press_now()
        if session_due:
            time.sleep(1)
            start_session()
        start.await_(ports_there, 60, "JACK ports of the program")
        start.send_tone()
        if press:
            while time.monotonic() < pressed_at + PLAY_BOUND_S:
                if peak_of_a_recording(os.path.join(start.home, "out.wav")) > HEARD_PEAK:
                    outcome.heard_after = time.monotonic() - pressed_at
                    break
            if outcome.heard_after is None:
                outcome.fault = "not heard within %d s of the press" % PLAY_BOUND_S
        else:
            time.sleep(2)
            peak = peak_of_a_recording(os.path.join(start.home, "out.wav"))
            if peak >= SILENT_PEAK:
                outcome.fault = "heard (peak %.4f) without a press" % peak
        if "red" in (outcome.light, outcome.tag):
            outcome.fault += "; the first frame said there is no interface"
    except (RuntimeError, subprocess.TimeoutExpired, StopIteration) as e:
        outcome.fault = str(e) or type(e).__name__
    finally:
        status = start.stop()
        start_session()  # whatever happened, the next start's server has its interface
    if status != 0:
        outcome.fault += "; exited with %s" % status
    if outcome.fault:
        with open(os.path.join(start.home, "app.log")) as f:
            log = "".join(line for line in f if not line.startswith("ALSA lib"))
        sys.stderr.write("----- %s: %s; the program's log:\n%s\n" % (name, outcome.fault, log[-4000:]))
    return outcome


def counted(values):
    tally = {}
    for value in values:
        tally[value] = tally.get(value, 0) + 1
    return ", ".join("%s %d" % item for item in tally.items())


def main():
    global display
    display = Display()
    frames = FrameBuffer(frame_buffer_file)
    settings = confirmed_setup(frames)
    outcomes = []
    for number in range(starts):
        for index, (moment, offset) in enumerate(MOMENTS):
            o = one_start("start-%d-%d" % (number, index), moment, offset, moment != "no press", frames, settings)
            outcomes.append(o)
            print("%s, %s: first frame %s (%s), tag %s; light at the press %s; %s%s" % (
                server, moment, o.light, LIGHT_TEXTS.get(o.light, "?"), o.tag, o.light_at_press if o.press else "-",
                ("heard %.2f s after the press" % o.heard_after) if o.heard_after is not None
                else ("not heard" if o.press else "silent"),
                (": FAILED: " + o.fault.lstrip("; ")) if o.fault else ""), flush=True)
    print("\n%-8s | %-21s | %7s | %6s | %-30s | %-26s | %s" % (
        "server", "moment", "presses", "played", "light at the press", "first-frame texts", "press to heard (s)"))
    for moment, _ in MOMENTS:
        mine = [o for o in outcomes if o.moment == moment]
        heard = sorted(o.heard_after for o in mine if o.heard_after is not None)
        print("%-8s | %-21s | %7d | %6d | %-30s | %-26s | %s" % (
            server, moment, sum(o.press for o in mine), len(heard),
            counted(o.light_at_press for o in mine if o.press) or "-", counted(LIGHT_TEXTS.get(o.light, o.light) for o in mine),
            ("median %.2f, most %.2f" % (heard[len(heard) // 2], heard[-1])) if heard else "-"))
    failed = [o for o in outcomes if o.fault]
    print("%d of %d starts failed" % (len(failed), len(outcomes)))
    return 1 if failed else 0


sys.exit(main())
