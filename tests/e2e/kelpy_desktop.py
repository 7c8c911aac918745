"""Runs the real program on a virtual X display against the bench simulator,
and drives and reads it only from outside its process.

- `VirtualDisplay`: an Xvfb server of its own (`-displayfd` picks a free
  display, `-nolisten tcp`).
- `BenchSimulator`: tools/kelpy_bench_sim.py with the vehicle hosts and the
  camera on free loopback ports, commands on its standard input, every log
  line kept.
- `ProgramWindow`: the program binary with DISPLAY set and a settings file
  that points it at the simulator; keyboard input through xdotool, pictures
  through xwd, closing through WM_DELETE_WINDOW as a window manager sends it.
- `Shot`: one picture of a window, with the few readings the tests need
  (coloured text in the status row, the rows of the file table).
- `Session`: the three together, for one test or one screenshot.

Used by the end-to-end tests (tests/e2e) and by scripts/screenshots.sh. Every
address is on loopback; files go under the HOME the caller gives.
"""

import os
import re
import select
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

# Time limits, in seconds. Generous, because a loaded machine is slow to start
# processes; every wait ends as soon as its condition holds.
DISPLAY_START_S = 20
SIMULATOR_START_S = 20
WINDOW_START_S = 30
COMMAND_ANSWER_S = 10
PROCESS_STOP_S = 10
XTOOL_S = 20
# Pause between two polls of a condition, and between two pictures taken
# while waiting for one (each costs an xwd run).
POLL_S = 0.05
SHOT_POLL_S = 0.1
# Delay between the keys of one xdotool call, in milliseconds.
KEY_DELAY_MS = 40

SCREEN_SIZE = (1280, 1024)

WINDOW_TITLE = "KELPY-DownLoad"
SETTINGS_FILE = ("KELPY", "KELPY-DownLoad.ini")

# The widgets that take keyboard focus, in creation order: Tab moves down this
# list, Shift+Tab up. The version and download fields are disabled
# display fields and take no focus.
FOCUS_CHAIN = (
    "link",        # Link Device
    "language",    # the language combo box
    "browse",      # Browse Files in Card
    "download",    # Download File
    "delete",      # Delete File
    "format",      # Format Card
    "delete_all",  # Delete All Files
    "select_all",  # the Select All check box
    "table",       # the file table
)

# Colours the window uses.
SELECTION_BLUE = (89, 153, 247)
TABLE_WHITE = (255, 255, 255)
# Height of a table row in pixels.
ROW_HEIGHT = 25
# Height of the status bar at the window's bottom edge.
STATUS_BAR_HEIGHT = 20
# The folder display and its Open folder button at the status bar's right,
# at their widest: the status text is read left of them.
FOLDER_PANEL_WIDTH = 460


def wait_until(condition, timeout, interval=POLL_S):
    """Calls condition() until it returns a true value or timeout passes;
    returns that value, or the last false one."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def require_tools():
    """The outside tools the sessions use; a missing one fails clearly."""
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if shutil.which(tool) is None]
    try:
        import Xlib  # noqa: F401  (python3-xlib)
    except ImportError:
        missing.append("python3-xlib (for %s)" % sys.executable)
    if missing:
        raise RuntimeError("missing %s: run scripts/deps.sh" % ", ".join(missing))


class VirtualDisplay:
    """An Xvfb server on a free display number, reachable only through its
    local socket."""

    # -noreset: by default the server resets whenever its last client goes,
    # and a client that connects during the reset (the program starting
    # right after an xdotool call) is refused, which ends it at start.
    # The screen's resolution is given: without it Xvfb reports 100 DPI, which
    # Qt 5 takes for its fonts and Qt 6 ignores (96 unless Xft.dpi says
    # otherwise), and the two builds would draw different windows.
    DPI = 96

    def __init__(self, log_path, size=SCREEN_SIZE):
        read_end, write_end = os.pipe()
        self.log = open(log_path, "wb")
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                 "-screen", "0", "%dx%dx24" % size, "-dpi", str(self.DPI)],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=self.log, stderr=subprocess.STDOUT)
        finally:
            os.close(write_end)
        number = b""
        deadline = time.monotonic() + DISPLAY_START_S
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(0.0, left))
                piece = os.read(read_end, 32) if ready else b""
                if not piece:
                    self.stop()
                    raise RuntimeError("Xvfb did not start (see %s)" % log_path)
                number += piece
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(PROCESS_STOP_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class BenchSimulator:
    """The bench simulator with its control host, ground host and camera on
    free loopback ports, serving card_dir as the camera's card."""

    READY = re.compile(r"^READY control=(\d+) ground=(\d+) camera=(\d+)$")

    def __init__(self, source_dir, card_dir, log_path, samples=0, camera_fault=None, extra=()):
        command = [sys.executable, os.path.join(source_dir, "tools", "kelpy_bench_sim.py"),
                   "--control-port", "0", "--ground-port", "0", "--camera-port", "0",
                   "--card", card_dir]
        if samples:
            command += ["--make-samples", str(samples)]
        if camera_fault:
            command += ["--camera-fault", camera_fault]
        command += list(extra)
        self.lines = []
        self.changed = threading.Condition()
        self.log = open(log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        index = self.wait_for(lambda line: self.READY.match(line), SIMULATOR_START_S)
        if index is None:
            self.stop()
            raise RuntimeError("the bench simulator did not get ready (see %s)" % log_path)
        match = self.READY.match(self.lines[index])
        self.control_port, self.ground_port, self.camera_port = (int(p) for p in match.groups())

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            with self.changed:
                self.lines.append(line)
                self.log.write(line + "\n")
                self.log.flush()
                self.changed.notify_all()

    def wait_for(self, matches, timeout, start=0):
        """Index of the first log line from start on that matches(line) is
        true for, waiting up to timeout seconds; None if none came."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for index in range(start, len(self.lines)):
                    if matches(self.lines[index]):
                        return index
                start = max(start, len(self.lines))
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None and not self.reader.is_alive():
                    return None
                self.changed.wait(left)

    def count(self, pattern):
        """How many log lines so far match the regular expression."""
        regex = re.compile(pattern)
        with self.changed:
            return sum(1 for line in self.lines if regex.search(line))

    def command(self, text):
        """Sends one command and waits for its "ok" answer."""
        with self.changed:
            start = len(self.lines)
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        answer = self.wait_for(lambda line: line in ("ok: " + text,) or
                               line.startswith("error:"), COMMAND_ANSWER_S, start)
        if answer is None or not self.lines[answer].startswith("ok:"):
            raise RuntimeError("the simulator did not accept %r" % text)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
            except (BrokenPipeError, OSError, ValueError):
                pass
            try:
                self.process.wait(PROCESS_STOP_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(PROCESS_STOP_S)
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except (BrokenPipeError, OSError):
                pass
        self.log.close()
        return self.process.returncode


def write_settings(config_home, camera_port, control_port, ground_port):
    """The program's settings file, with every peer on 127.0.0.1."""
    folder = os.path.join(config_home, SETTINGS_FILE[0])
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, SETTINGS_FILE[1]), "w", encoding="ascii") as f:
        f.write("[camera]\naddress=127.0.0.1\nport=%d\n"
                "[control]\naddress=127.0.0.1\nport=%d\n"
                "[ground]\naddress=127.0.0.1\nport=%d\n" % (camera_port, control_port, ground_port))


def xtool(display, *args, timeout=XTOOL_S):
    """Runs an X tool (xdotool, xwd, xprop) on the display; its output."""
    env = dict(os.environ, DISPLAY=display)
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result.stdout


def find_windows(display, title_regex):
    """Ids of the visible windows whose title matches the regular expression."""
    env = dict(os.environ, DISPLAY=display)
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_regex],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=XTOOL_S)
    return [int(word) for word in result.stdout.split()]


def window_title(display, window):
    return xtool(display, "xdotool", "getwindowname", str(window)).decode("utf-8").rstrip("\n")


def close_window(display, window):
    """Asks the window to close with WM_DELETE_WINDOW, as a window manager's
    close button does."""
    from Xlib import X, display as xdisplay, protocol

    connection = xdisplay.Display(display)
    try:
        target = connection.create_resource_object("window", window)
        event = protocol.event.ClientMessage(
            window=target, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(event, event_mask=X.NoEventMask)
        # A round trip: the request is surely on its way before the connection goes.
        connection.sync()
    finally:
        connection.close()


class Shot:
    """One picture of a window, as xwd gives it (32 bits a pixel, TrueColor).

    The pixels stay in xwd's bytes (blue, green, red, pad in little-endian
    order), one row of `stride` bytes after the other; the readings below
    look only at the parts they need, so that polling stays cheap."""

    FIELDS = ("header_size", "file_version", "pixmap_format", "pixmap_depth", "pixmap_width",
              "pixmap_height", "xoffset", "byte_order", "bitmap_unit", "bitmap_bit_order",
              "bitmap_pad", "bits_per_pixel", "bytes_per_line", "visual_class", "red_mask",
              "green_mask", "blue_mask", "bits_per_rgb", "colormap_entries", "ncolors")

    def __init__(self, xwd):
        head = dict(zip(self.FIELDS, struct.unpack(">20I", xwd[:80])))
        if head["bits_per_pixel"] != 32 or head["pixmap_format"] != 2:
            raise ValueError("unexpected picture format %r" % head)
        masks = (head["red_mask"], head["green_mask"], head["blue_mask"])
        if masks != (0xFF0000, 0xFF00, 0xFF):
            raise ValueError("unexpected colour masks %r" % (masks,))
        self.width = head["pixmap_width"]
        self.height = head["pixmap_height"]
        self.stride = head["bytes_per_line"]
        start = head["header_size"] + 12 * head["ncolors"]
        data = xwd[start:start + self.stride * self.height]
        if len(data) < self.stride * self.height:
            raise ValueError("the picture is cut short")
        # Offsets of red, green and blue in a pixel's four bytes.
        if head["byte_order"] == 0:
            self.offsets = (2, 1, 0)
        else:
            self.offsets = (1, 2, 3)
        # The pad byte carries nothing: zero it, so that equal pictures have
        # equal bytes.
        pixels = bytearray(data)
        pad = 3 if head["byte_order"] == 0 else 0
        pixels[pad::4] = bytes(len(pixels) // 4)
        self.data = bytes(pixels)

    def __eq__(self, other):
        return isinstance(other, Shot) and (self.width, self.height, self.data) == (
            other.width, other.height, other.data)

    def __ne__(self, other):
        return not self == other

    __hash__ = None

    def rgb(self, x, y):
        i = y * self.stride + 4 * x
        r, g, b = self.offsets
        return (self.data[i + r], self.data[i + g], self.data[i + b])

    def _row_bytes(self, y, left, right):
        base = y * self.stride
        return self.data[base + 4 * left:base + 4 * right]

    def region(self, left, top, right, bottom):
        """The bytes of the box [left, right) x [top, bottom), row by row."""
        return [self._row_bytes(y, left, right) for y in range(top, bottom)]

    def count(self, box, accept):
        """How many pixels of the box have a colour accept(r, g, b) likes."""
        left, top, right, bottom = box
        ro, go, bo = self.offsets
        total = 0
        for row in self.region(left, top, right, bottom):
            for r, g, b in zip(row[ro::4], row[go::4], row[bo::4]):
                if accept(r, g, b):
                    total += 1
        return total

    def count_in_ranges(self, box, red, green, blue):
        """How many pixels of the box have each channel within its (low,
        high) range; the fast form of count() for the status colours."""
        left, top, right, bottom = box
        tables = [bytes(1 if low <= v <= high else 0 for v in range(256))
                  for low, high in (red, green, blue)]
        total = 0
        for row in self.region(left, top, right, bottom):
            flags = [int.from_bytes(row[offset::4].translate(table), "big")
                     for offset, table in zip(self.offsets, tables)]
            total += bin(flags[0] & flags[1] & flags[2]).count("1")
        return total

    def same_region(self, other, box):
        return self.region(*box) == other.region(*box)

    def status_box(self):
        """The top row of the window: Link Device, the status field and the
        language chooser."""
        return (0, 0, self.width, self.height // 10)

    def green_pixels(self):
        """Pixels of the status row drawn in the status field's green."""
        return self.count_in_ranges(self.status_box(), (0, 64), (96, 255), (0, 64))

    def red_pixels(self):
        """Pixels of the status row drawn in the status field's red."""
        return self.count_in_ranges(self.status_box(), (160, 255), (0, 64), (0, 64))

    def status_bar_box(self):
        """The status bar's text along the bottom edge, below the file table,
        left of the folder display (whose path is text the bar always has)."""
        return (0, self.height - STATUS_BAR_HEIGHT, max(0, self.width - FOLDER_PANEL_WIDTH),
                self.height)

    def status_bar_red_pixels(self):
        """Pixels of the status bar drawn in red: a failure's text."""
        return self.count_in_ranges(self.status_bar_box(), (160, 255), (0, 64), (0, 64))

    def status_bar_text_pixels(self):
        """Pixels of the status bar darker than its background: any text."""
        return self.count_in_ranges(self.status_bar_box(), (0, 120), (0, 120), (0, 120))

    def table_body(self):
        """(top, bottom) of the file table's body: the white (or selected)
        area that ends the window, found in a column near the right edge
        where no cell text reaches; None if there is none."""
        x = self.width - 20
        inside = (TABLE_WHITE, SELECTION_BLUE)
        y = self.height - 1
        while y >= 0 and self.rgb(x, y) not in inside:
            y -= 1
        if y < 0:
            return None
        bottom = y
        while y >= 0 and self.rgb(x, y) in inside:
            y -= 1
        return (y + 1, bottom)

    def table_rows(self):
        """The rows the table shows, from the top: for each row band whose
        Name cell holds any drawing (text), whether it is selected. Stops at
        the first empty band."""
        body = self.table_body()
        if body is None:
            return []
        top, bottom = body
        rows = []
        x_background = self.width - 20
        name_box_right = self.width // 4
        while top + ROW_HEIGHT - 1 <= bottom:
            middle = top + ROW_HEIGHT // 2
            background = self.rgb(x_background, middle)
            drawn = self.count((20, top + 2, name_box_right, top + ROW_HEIGHT - 2),
                               lambda r, g, b, bg=background: (r, g, b) != bg)
            if drawn == 0:
                break
            rows.append(background == SELECTION_BLUE)
            top += ROW_HEIGHT
        return rows

    def save_png(self, path):
        ro, go, bo = self.offsets
        raw = bytearray()
        for y in range(self.height):
            row = self._row_bytes(y, 0, self.width)
            rgb = bytearray(3 * self.width)
            rgb[0::3] = row[ro::4]
            rgb[1::3] = row[go::4]
            rgb[2::3] = row[bo::4]
            raw.append(0)  # filter type 0
            raw += rgb

        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)


# How much of the program's own output a failure at start shows.
LOG_TAIL_BYTES = 4000


class ProgramWindow:
    """The program, started on the display with its own output in a log
    file, found by its window title."""

    def __init__(self, binary, display, log_path, env=None):
        self.display = display
        self.log_path = log_path
        self.log = open(log_path, "wb")
        environment = dict(env if env is not None else os.environ)
        environment.pop("QT_QPA_PLATFORM", None)
        environment["DISPLAY"] = display
        self.process = subprocess.Popen([binary], stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, env=environment)
        self.window = wait_until(self._find_window, WINDOW_START_S, interval=0.1)
        if not self.window:
            self.stop()
            raise RuntimeError("the program's window did not appear (see %s)" % log_path)
        self.focused = FOCUS_CHAIN[0]
        self.activate()

    def _find_window(self):
        if self.process.poll() is not None:
            self.log.flush()
            with open(self.log_path, "rb") as f:
                tail = f.read()[-LOG_TAIL_BYTES:].decode("utf-8", "replace")
            raise RuntimeError("the program ended at start with status %d; its output ends:\n%s"
                               % (self.process.returncode, tail))
        found = find_windows(self.display, "^%s$" % WINDOW_TITLE)
        return found[0] if found else None

    def activate(self):
        """Gives the window the keyboard; Qt gives the focus back to the
        widget that had it (the first of the chain at the start)."""
        xtool(self.display, "xdotool", "windowfocus", "--sync", str(self.window))

    def keys(self, *names):
        xtool(self.display, "xdotool", "key", "--delay", str(KEY_DELAY_MS), *names)

    def focus(self, widget):
        """Moves the keyboard focus to the widget along the chain, never
        wrapping round its end: the table, last in the chain, keeps Tab and
        Shift+Tab for moving between its own cells."""
        here = FOCUS_CHAIN.index(self.focused)
        there = FOCUS_CHAIN.index(widget)
        if FOCUS_CHAIN[here] == "table" and there != here:
            raise ValueError("Tab does not leave the table")
        presses = ["Tab"] * (there - here) if there > here else ["shift+Tab"] * (here - there)
        if presses:
            self.keys(*presses)
        self.focused = widget

    def press(self, widget, key="space", focus_moves_to=None):
        """Focuses the widget and presses key on it (Space presses a button
        or toggles the check box, Down/Up change the combo box). A button
        that disables itself hands the focus on to the next widget: name it
        in focus_moves_to."""
        self.focus(widget)
        self.keys(key)
        if focus_moves_to:
            self.focused = focus_moves_to

    def shot(self, window=None):
        return Shot(xtool(self.display, "xwd", "-silent", "-id", str(window or self.window)))

    def settled_shot(self, timeout=WINDOW_START_S):
        """A picture taken once two in a row agree (the program has drawn
        everything that was pending)."""
        previous = self.shot()
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(POLL_S)
            current = self.shot()
            if current == previous or time.monotonic() >= deadline:
                return current
            previous = current

    def wait_for_shot(self, accept, timeout):
        """The first picture that accept(shot) likes, or None after timeout."""
        found = []

        def check():
            shot = self.shot()
            if accept(shot):
                found.append(shot)
                return True
            return False

        wait_until(check, timeout, interval=SHOT_POLL_S)
        return found[0] if found else None

    def title(self):
        return window_title(self.display, self.window)

    def close(self):
        close_window(self.display, self.window)

    def wait_exit(self, timeout):
        """The exit status, or None if the process still runs after timeout."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Session:
    """A virtual display, the bench simulator and the program pointed at it.

    home: the HOME the program runs with (its settings and its desktop lie
    under it); work: a folder for the logs and the card."""

    def __init__(self, binary, source_dir, home, work, samples=3, camera_fault=None,
                 simulator_args=(), card=None):
        self.home = home
        config_home = os.path.join(home, ".config")
        self.work = work
        self.card = os.path.join(work, "card")
        # The card's files (name, str or bytes -> content), written before the
        # simulator starts.
        for name, data in (card or {}).items():
            os.makedirs(self.card, exist_ok=True)
            with open(os.path.join(os.fsencode(self.card), os.fsencode(name)), "wb") as f:
                f.write(data)
        self.desktop_dcim = os.path.join(home, "Desktop", "DCIM")
        self.display = None
        self.simulator = None
        self.program = None
        try:
            self.display = VirtualDisplay(os.path.join(work, "xvfb.log"))
            self.simulator = BenchSimulator(source_dir, self.card, os.path.join(work, "simulator.log"),
                                            samples=samples, camera_fault=camera_fault,
                                            extra=simulator_args)
            write_settings(config_home, self.simulator.camera_port, self.simulator.control_port,
                           self.simulator.ground_port)
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config_home)
            self.program = ProgramWindow(binary, self.display.name,
                                         os.path.join(work, "program.log"), env=env)
        except BaseException:
            self.stop()
            raise

    def card_files(self):
        """The recordings on the simulated card: name -> bytes."""
        return {name: data for name, data in read_folder(self.card).items()
                if not name.startswith(".")}

    def stop(self):
        if self.program is not None:
            self.program.stop()
        if self.simulator is not None:
            self.simulator.stop()
        if self.display is not None:
            self.display.stop()


def read_folder(folder):
    """Every file of the folder (hidden ones too): name -> bytes."""
    files = {}
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    files[name] = f.read()
    return files
