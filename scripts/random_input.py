#!/usr/bin/env python3
# scripts/random_input.py: plays random clicks, drags, wheel steps and keys at the real program
# under a private Xvfb, with the program's frame log on, and lists every frame that answered
# late together with the input before it.
#
#   python3 scripts/random_input.py --program target/dev/varnel --tree demo/fixtures \
#       --seconds 600 [--seed 1] [--work /tmp/random-run] [--perf] [--gdb]
#
# The tree is copied (the program writes moves back into it); the program runs from a copy of
# its binary outside the checkout with HOME at the copied tree, so that it discovers the tree's
# projects and keeps its settings in the run's own folder. The frame log is switched on through
# the diagnostics tray (F12, then its "Log frames to a CSV" switch) and the tray is closed again.
#
# Written into the work folder: actions.csv (each input as sent, with CLOCK_MONOTONIC seconds),
# the program's frame logs (tmp/ostrel-frames-*.csv, one per start), stacks.txt (gdb's stacks of
# a program that had not answered for --hang seconds, with --gdb), perf.data (with --perf,
# sampled on CLOCK_MONOTONIC so that a long frame's samples can be cut out by time) and
# report.txt: every frame longer than --long milliseconds and every input answered later than
# that, with the inputs of the two seconds before it.
import argparse
import bisect
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

# Keys a person presses in the window: the shortcut table's chords and the keys of lists, text
# fields, menus and dialogs. F12 (the tray and its log switch) is left out, and so are
# the chords that close the window.
KEYS = [
    "Tab", "shift+Tab", "Up", "Down", "Left", "Right", "Return", "Escape", "space", "Home", "End",
    "Prior", "Next", "BackSpace", "Delete", "ctrl+1", "ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5",
    "ctrl+f", "ctrl+p", "ctrl+r", "f", "shift+slash", "shift+F10", "ctrl+bracketleft",
    "ctrl+bracketright", "g", "e", "j", "k", "shift+Left", "shift+Right", "shift+Up", "shift+Down",
    "t", "minus", "equal", "ctrl+Return", "ctrl+c", "ctrl+shift+c", "ctrl+alt+c", "ctrl+a",
    "ctrl+comma", "ctrl+equal", "ctrl+minus", "ctrl+0", "ctrl+v", "ctrl+z", "ctrl+x",
]
WORDS = ["fix", "the", "parser", "ready", "in progress", "blocked", "a", "zz", "42", "é", "日本"]

# The diagnostics tray's place: it stands in the window's bottom-right corner (ui/debug.cpp),
# and its log switch is this far below the tray's top edge at scale 1.
TRAY_WIDTH, TRAY_MAX_HEIGHT, TRAY_MARGIN = 360, 682, 12
LOG_SWITCH_X, LOG_SWITCH_Y = 60, 273


def now():
    return time.monotonic()


def screenshot(display, path):
    """Writes the X screen of `display` to `path` as a PNG (through libX11's XGetImage)."""
    import ctypes
    import struct
    import zlib

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display.encode())
    if not d:
        return False
    width, height = x11.XDisplayWidth(d, 0), x11.XDisplayHeight(d, 0)
    image = x11.XGetImage(d, x11.XDefaultRootWindow(d), 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    # XImage: width, height, xoffset, format, data, byte_order, bitmap_unit, bitmap_bit_order,
    # bitmap_pad, depth, bytes_per_line, ...
    fields = ctypes.cast(image, ctypes.POINTER(ctypes.c_int))
    data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p))[0]
    pitch = fields[11]
    raw = ctypes.string_at(data, pitch * height)
    rows = b"".join(b"\0" + bytes(raw[y * pitch + x * 4 + c] for x in range(width) for c in (2, 1, 0))
                    for y in range(height))
    x11.XCloseDisplay(d)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return True


class Fake_Input:
    """Input through the XTEST extension from this process: no program is started for an input,
    so the time taken when it is sent is the time the server gets it."""

    def __init__(self, display):
        import ctypes
        self.c = ctypes
        self.x11 = x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.d = x11.XOpenDisplay(display.encode())
        if not self.d:
            sys.exit("could not open the display for XTEST")

    def sync(self):
        self.x11.XSync(self.d, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.sync()

    def button(self, button, down):
        self.xtst.XTestFakeButtonEvent(self.d, button, 1 if down else 0, 0)
        self.sync()

    def keycode(self, name):
        aliases = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
        code = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(aliases.get(name, name).encode()))
        return code

    def key(self, chord):
        """A chord such as "ctrl+shift+c": None when the keymap lacks one of its keys."""
        codes = [self.keycode(word) for word in chord.split("+")]
        if not all(codes):
            return False
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.sync()
        return True


class Run:
    def __init__(self, args):
        self.args = args
        self.work = args.work
        self.rng = random.Random(args.seed)
        self.display = None
        self.xvfb = None
        self.program = None
        self.perf = None
        self.wid = None
        self.geometry = (0, 0, 800, 600)
        self.actions = []  # (sent, done, kind, detail)
        self.events = []  # (time, text): starts, exits, choosers, hangs
        self.starts = 0
        self.rows_by_log = []  # (log name, [(time seen, row)])
        self.rows = []
        self.tails = []
        self.pids = set()  # the main threads' ids (the programs' own)
        self.waits = {}  # input index -> {(state, system call): samples} while its answer was awaited

    # The X server, the tree and the program.

    def xvfb_start(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", self.args.screen + "x24", "-nolisten", "tcp"],
            pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        while not data.endswith(b"\n"):
            chunk = os.read(r, 64)
            if not chunk:
                sys.exit("Xvfb did not start")
            data += chunk
        os.close(r)
        self.display = ":" + data.decode().strip()

    def env(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "HOME": os.path.join(self.work, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "TMPDIR": os.path.join(self.work, "tmp"),
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:strict_string_checks=1" +
                            (":" + self.args.asan_options if self.args.asan_options else ""),
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
        })
        return env

    def prepare(self):
        os.makedirs(self.work, exist_ok=True)
        for sub in ("bin", "config", "tmp"):
            os.makedirs(os.path.join(self.work, sub), exist_ok=True)
        home = os.path.join(self.work, "home")
        if not os.path.isdir(home):
            shutil.copytree(self.args.tree, home, symlinks=True)
        shutil.copy2(self.args.program, os.path.join(self.work, "bin", "varnel"))

    def xdotool(self, *words, timeout=20):
        try:
            out = subprocess.run(["xdotool", *words], env=self.env(), capture_output=True, text=True,
                                 timeout=timeout)
            return out.stdout.strip()
        except subprocess.TimeoutExpired:
            self.event("xdotool timed out: " + " ".join(words))
            return ""

    def event(self, text):
        self.events.append((now(), text))
        print(f"{now():.3f} {text}", flush=True)

    def program_start(self):
        self.starts += 1
        out = open(os.path.join(self.work, f"program-{self.starts}.log"), "w")
        self.program = subprocess.Popen([os.path.join(self.work, "bin", "varnel")], env=self.env(),
                                        cwd=os.path.join(self.work, "home"), stdout=out,
                                        stderr=subprocess.STDOUT)
        self.event(f"start {self.starts} pid {self.program.pid}")
        self.pids.add(self.program.pid)
        deadline = now() + 120
        self.wid = None
        while now() < deadline and not self.wid:
            found = self.xdotool("search", "--onlyvisible", "--pid", str(self.program.pid), "--name", "^Varnel")
            self.wid = found.split("\n")[0] if found else None
            if not self.wid:
                time.sleep(0.2)
        if not self.wid:
            sys.exit("the program's window did not appear")
        geometry = self.xdotool("getwindowgeometry", "--shell", self.wid)
        values = dict(line.split("=", 1) for line in geometry.split("\n") if "=" in line)
        self.geometry = (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
        self.xdotool("windowfocus", "--sync", self.wid)
        time.sleep(3 if self.starts == 1 else 1)  # the first frames and the task files
        self.log_switch_on()
        if self.args.perf:
            self.perf_start()

    def log_switch_on(self):
        before = set(glob.glob(os.path.join(self.work, "tmp", "ostrel-frames-*.csv")))
        x, y, width, height = self.geometry
        tray_height = min(height - 2 * TRAY_MARGIN, TRAY_MAX_HEIGHT)
        left = max(width - TRAY_WIDTH - TRAY_MARGIN, TRAY_MARGIN)
        top = max(height - tray_height - TRAY_MARGIN, TRAY_MARGIN)
        self.xdotool("key", "F12")
        time.sleep(1.0)
        self.xdotool("mousemove", "--window", self.wid, str(left + LOG_SWITCH_X), str(top + LOG_SWITCH_Y), "click", "1")
        deadline = now() + 20
        while now() < deadline:
            logs = set(glob.glob(os.path.join(self.work, "tmp", "ostrel-frames-*.csv"))) - before
            if logs:
                self.log = logs.pop()
                self.event(f"frame log {self.log}")
                self.tail_start(self.log)
                self.xdotool("key", "F12")
                time.sleep(0.5)
                return
            time.sleep(0.1)
        sys.exit("the frame log did not start: the tray's switch was not where it was clicked")

    def perf_start(self):
        if self.perf:
            self.perf.send_signal(signal.SIGINT)
            self.perf.wait()
        graph = ["--call-graph", "dwarf,32768"] if self.args.perf_dwarf else ["-g"]
        self.perf = subprocess.Popen(
            ["perf", "record", "-k", "CLOCK_MONOTONIC", "-F", str(self.args.perf_hz), *graph, "-p",
             str(self.program.pid), "-o", os.path.join(self.work, f"perf-{self.starts}.data")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # Input.

    def point(self):
        _, _, width, height = self.geometry
        return self.rng.randrange(2, width - 2), self.rng.randrange(2, height - 2)

    def act(self):
        """Sends one random input; its time is taken as the server has it (XSync returned)."""
        rng = self.rng
        kind = rng.choices(["click", "double", "right", "drag", "wheel", "key", "type", "move"],
                           weights=[30, 4, 5, 8, 12, 33, 5, 3])[0]
        fake = self.fake
        ox, oy, _, _ = self.geometry
        sent = now()
        if kind in ("click", "double", "right", "move"):
            x, y = self.point()
            detail = f"{x} {y}"
            fake.move(ox + x, oy + y)
            sent = now()
            if kind != "move":
                button = 3 if kind == "right" else 1
                for i in range(2 if kind == "double" else 1):
                    if i:
                        time.sleep(0.05)
                    fake.button(button, True)
                    fake.button(button, False)
        elif kind == "drag":
            x, y = self.point()
            x2, y2 = self.point()
            detail = f"{x} {y} -> {x2} {y2}"
            fake.move(ox + x, oy + y)
            sent = now()
            fake.button(1, True)
            for i in range(1, 6):
                time.sleep(0.03)
                fake.move(ox + x + (x2 - x) * i // 5, oy + y + (y2 - y) * i // 5)
            fake.button(1, False)
        elif kind == "wheel":
            x, y = self.point()
            button = rng.choice([4, 5, 5, 6, 7])
            count = rng.randint(1, 8)
            detail = f"{x} {y} button {button} x{count}"
            fake.move(ox + x, oy + y)
            sent = now()
            for _ in range(count):
                fake.button(button, True)
                fake.button(button, False)
                time.sleep(0.015)
        elif kind == "key":
            detail = rng.choice(KEYS)
            sent = now()
            if not fake.key(detail):
                self.xdotool("key", "--clearmodifiers", detail)
        else:
            detail = rng.choice(WORDS)
            names = {" ": "space"}
            if all(c.isascii() and (c.isalnum() or c in names) for c in detail):
                for i, c in enumerate(detail):
                    if i:
                        time.sleep(0.02)
                    fake.key(("shift+" if c.isupper() else "") + names.get(c, c.lower()))
            else:
                # Through xdotool, which binds the keysyms the keymap lacks: timed from before
                # it starts, so its answer includes the tool's own start.
                kind = "type (xdotool)"
                self.xdotool("type", "--delay", "20", detail)
        self.actions.append((sent, now(), kind, detail))

    # Watching.

    def tail_start(self, path):
        """Reads the frame log's rows as they are written, each with the time it was seen."""
        self.tail_stop = False
        rows = []
        self.rows_by_log.append((os.path.basename(path), rows))

        def follow():
            header = None
            pending = ""
            with open(path) as f:
                while True:
                    chunk = f.read()
                    seen = now()
                    if chunk:
                        pending += chunk
                        *lines, pending = pending.split("\n")
                        for line in lines:
                            if header is None:
                                header = line.split(",")
                            elif line:
                                rows.append((seen, dict(zip(header, line.split(",")))))
                    elif self.tail_stop:
                        return
                    else:
                        time.sleep(0.005)

        thread = threading.Thread(target=follow, daemon=True)
        thread.start()
        self.tails.append(thread)
        self.rows = rows

    def answered_since(self, sent):
        # A row written (at a frame's end) after the input was sent.
        return bool(self.rows) and self.rows[-1][0] > sent

    def stacks(self, reason):
        out = subprocess.run(["gdb", "-p", str(self.program.pid), "-batch", "-nx", "-ex", "set pagination off",
                              "-ex", "thread apply all bt 40"], capture_output=True, text=True, timeout=120)
        with open(os.path.join(self.work, "stacks.txt"), "a") as f:
            f.write(f"==== {now():.3f} {reason}\n{out.stdout}\n")

    def main_thread(self):
        """The main thread's state letter and the system call it waits in (None while it runs)."""
        pid = self.program.pid
        try:
            with open(f"/proc/{pid}/task/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{pid}/task/{pid}/syscall") as f:
                words = f.read().split()
            call = words[0]
        except (OSError, IndexError):
            return "?", None
        if call == "running":
            return state, None
        # The calls that take a descriptor first (read, write, pread, pwrite, fsync, fdatasync,
        # getdents64): what it is open on, with the folders above it cut to the last two.
        if int(call) in (0, 1, 17, 18, 74, 75, 217) and len(words) > 1:
            try:
                target = os.readlink(f"/proc/{pid}/fd/{int(words[1], 16)}")
                return state, f"{call} {'/'.join(target.split('/')[-2:])}"
            except (OSError, ValueError):
                pass
        return state, int(call)

    def choosers_close(self):
        found = self.xdotool("search", "--onlyvisible", "--class", "zenity")
        for wid in filter(None, found.split("\n")):
            self.event(f"a chooser (zenity) is open: closed it")
            self.xdotool("windowkill", wid)
        return bool(found)

    def wait_answer(self):
        sent = self.actions[-1][0]
        hung_reported = False
        sampled = 0
        idle_since = None
        states = {}
        while True:
            if self.program.poll() is not None:
                return False
            if self.answered_since(sent):
                if now() - sent > 0.2:
                    self.waits[len(self.actions) - 1] = states
                if hung_reported:
                    self.event(f"answered after {now() - sent:.2f} s; main thread (state, call) samples {states}")
                return True
            waited = now() - sent
            state, call = self.main_thread()
            states[(state, call)] = states.get((state, call), 0) + 1
            # Asleep in poll with nothing drawn: the input gave the window nothing to answer
            # (a move to where the pointer already was).
            if call in (7, 271, "7", "271") and waited > 0.5:
                idle_since = idle_since or now()
                if now() - idle_since > 0.5:
                    if hung_reported:
                        self.event(f"idle again after {waited:.2f} s, states {states}")
                    return True
            else:
                idle_since = None
            if waited > 1.0 and self.choosers_close():
                continue
            if waited > self.args.hang and not hung_reported:
                hung_reported = True
                self.event(f"no answer {waited:.2f} s after {self.actions[-1][2]} {self.actions[-1][3]}")
            if hung_reported and self.args.gdb and sampled < 3 and waited > self.args.hang * (1 + sampled):
                sampled += 1
                self.stacks(f"no answer {waited:.2f} s after {self.actions[-1][2]} {self.actions[-1][3]}")
            if waited > 120:
                self.event("no answer in 120 s: ending the program")
                self.program.kill()
                return False
            time.sleep(0.02)

    def run(self):
        self.prepare()
        self.xvfb_start()
        self.event(f"display {self.display}")
        self.fake = Fake_Input(self.display)
        try:
            self.program_start()
            end = now() + self.args.seconds
            while now() < end:
                if self.program.poll() is not None:
                    self.event(f"the program ended with {self.program.returncode}")
                    self.program_start()
                    continue
                self.act()
                self.wait_answer()
                time.sleep(self.rng.uniform(0.03, self.args.pause))
        finally:
            if self.perf:
                self.perf.send_signal(signal.SIGINT)
                self.perf.wait()
            if self.program and self.program.poll() is None:
                self.program.terminate()
                try:
                    self.program.wait(30)
                except subprocess.TimeoutExpired:
                    self.program.kill()
            self.xvfb.terminate()
            time.sleep(0.1)
            self.tail_stop = True
            for thread in self.tails:
                thread.join()
            self.write()

    # The report.

    def perf_stacks(self, start, end):
        """The main thread's most frequent stacks in perf's samples between two times."""
        out = []
        for path in sorted(glob.glob(os.path.join(self.work, "perf-*.data"))):
            try:
                text = subprocess.run(["perf", "script", "-i", path, "-F", "tid,time,ip,sym", "--time",
                                       f"{start:.6f},{end:.6f}"], capture_output=True, text=True,
                                      timeout=600).stdout
            except subprocess.TimeoutExpired:
                continue
            stacks = {}
            for sample in text.split("\n\n"):
                rows = [r.strip() for r in sample.strip().split("\n") if r.strip()]
                if not rows:
                    continue
                head = rows[0].split()
                if not head or not head[0].isdigit() or int(head[0]) not in self.pids:
                    continue
                frames = [" ".join(r.split()[1:]) or r for r in rows[1:]]
                key = " <- ".join(f.split("+")[0] for f in frames[:self.args.perf_depth])
                stacks[key] = stacks.get(key, 0) + 1
            total = sum(stacks.values())
            for key, count in sorted(stacks.items(), key=lambda kv: -kv[1])[:4]:
                out.append(f"      perf {count}/{total}: {key}")
        return out

    def write(self):
        with open(os.path.join(self.work, "actions.csv"), "w") as f:
            f.write("sent,done,kind,detail\n")
            for sent, done, kind, detail in self.actions:
                f.write(f"{sent:.3f},{done:.3f},{kind},\"{detail}\"\n")
        frames = [(seen, row, log) for log, rows in self.rows_by_log for seen, row in rows]
        frames.sort(key=lambda f: f[0])
        long_ms = self.args.long
        lines = [f"{len(self.actions)} inputs, {len(frames)} frames, {self.starts} starts"]

        def before(t):
            return [a for a in self.actions if t - 2 <= a[0] <= t]

        def frame_text(row):
            return (f"frame {row['frame']}: total {row['total_ms']} ms (ui {row['ui_ms']}, paint {row['paint_ms']}, "
                    f"compose {row['compose_ms']}, present {row['present_ms']}), {row['commands']} commands, "
                    f"{row['changed']} changed, {row['reason']}")

        lines.append(f"\nFrames whose build, paint, compose and present took longer than {long_ms} ms:")
        for seen, row, log in frames:
            if float(row["total_ms"]) > long_ms:
                lines.append(f"  {seen:.3f} {log} {frame_text(row)}")
                for a in before(seen - float(row["total_ms"]) / 1000):
                    lines.append(f"      {a[0]:.3f} {a[2]} {a[3]}")
        lines.append(f"\nInputs answered after more than {long_ms} ms (to the first frame written after them):")
        seen_times = [f[0] for f in frames]
        late = 0
        for index, (sent, done, kind, detail) in enumerate(self.actions):
            i = bisect.bisect_right(seen_times, sent)
            if i >= len(frames):
                continue
            seen, row, _ = frames[i]
            answered = (seen - sent) * 1000
            if answered > long_ms:
                late += 1
                outside = answered - float(row["total_ms"])
                lines.append(f"  {sent:.3f} {kind} {detail}: {answered:.0f} ms, {outside:.0f} ms of it outside the "
                             f"frame's own steps ({frame_text(row)})")
                if index in self.waits:
                    lines.append(f"      main thread meanwhile (state, system call): samples {self.waits[index]}")
                lines += self.perf_stacks(sent, seen)
        lines.append(f"  {late} of {len(self.actions)} inputs")
        lines.append("\nEvents:")
        lines += [f"  {t:.3f} {text}" for t, text in self.events]
        with open(os.path.join(self.work, "report.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        print("\n".join(lines))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--program", required=True)
    p.add_argument("--tree", required=True, help="the folder of projects, copied into the run")
    p.add_argument("--seconds", type=float, default=600)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--work", default=None)
    p.add_argument("--screen", default="1280x800")
    p.add_argument("--pause", type=float, default=0.3, help="the longest pause between inputs, seconds")
    p.add_argument("--long", type=float, default=2000, help="a frame longer than this (ms) is listed")
    p.add_argument("--hang", type=float, default=2.0, help="seconds without an answer before stacks are taken")
    p.add_argument("--gdb", action="store_true", help="take gdb's stacks of a program that does not answer")
    p.add_argument("--perf", action="store_true", help="sample the program with perf on CLOCK_MONOTONIC")
    p.add_argument("--perf-dwarf", action="store_true", help="unwind with DWARF (for a build without frame pointers)")
    p.add_argument("--perf-hz", type=int, default=99)
    p.add_argument("--asan-options", default="", help="more AddressSanitizer options for a sanitizer build")
    p.add_argument("--perf-depth", type=int, default=8, help="frames of each stack shown in the report")
    args = p.parse_args()
    args.program = os.path.abspath(args.program)
    args.tree = os.path.abspath(args.tree)
    if not args.work:
        args.work = f"/tmp/random-input-{os.getpid()}"
    Run(args).run()


if __name__ == "__main__":
    main()
