"""The bench demo, scripts/run.sh, as a newcomer runs it: the window links to
the simulator it started, the simulator takes commands from the terminal,
closing the window ends both, and a second run works the same way. Started
without standard input (a desktop launcher), it still serves until the
window closes."""

import os
import re
import subprocess
import tempfile
import time
import unittest

import kelpy_desktop as desktop
from e2e_case import CLOSE_LIMIT_S, SHOW_S, TEXT_PIXELS, setUpModule  # noqa: F401

# The demo script itself ends a moment after the program: it stops the
# simulator and waits for it.
DEMO_STOP_S = 10
# The samples the demo writes to an empty card.
DEMO_SAMPLES = 5
# What the demo's simulator says when its input has ended.
INPUT_ENDED = "input: standard input ended"
# Settings a pilot saves in the window between two runs of the demo.
SAVED_IN_THE_WINDOW = "\n[download]\nwait_minutes=7\n"
READY = re.compile(r"^READY control=(\d+) ground=(\d+) camera=(\d+)$", re.M)


def processes_naming(text):
    """Ids of the running processes whose command line holds text."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(os.path.join("/proc", entry, "cmdline"), "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue  # ended meanwhile
        if any(text.encode() in word for word in words):
            found.append(int(entry))
    return found


class DemoTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="home.", dir=os.environ["HOME"])
        os.makedirs(os.path.join(self.home, "Desktop"))
        self.demo = os.path.join(self.home, "demo")
        self.display = desktop.VirtualDisplay(os.path.join(self.home, "xvfb.log"))
        self.addCleanup(self.display.stop)

    def run_demo(self, number, terminal=True):
        """One run of the demo, closed by its window; without terminal its
        standard input is closed."""
        output_path = os.path.join(self.home, "run-%d.out" % number)
        env = dict(os.environ, HOME=self.home, DISPLAY=self.display.name,
                   KELPY_DEMO_DIR=self.demo, KELPY_SKIP_BUILD="1",
                   KELPY_BUILD_DIR=os.path.dirname(os.path.dirname(os.environ["KELPY_PROGRAM"])))
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("XDG_CONFIG_HOME", None)
        script = os.path.join(os.environ["KELPY_SOURCE_DIR"], "scripts", "run.sh")
        with open(output_path, "w") as output:
            # A pipe stands for the terminal the simulator reads.
            command = ["bash", script]
            if not terminal:
                command = ["/bin/sh", "-c", 'exec bash "$0" <&-', script]
            demo = subprocess.Popen(
                command, stdin=subprocess.PIPE if terminal else subprocess.DEVNULL, stdout=output,
                stderr=subprocess.STDOUT, env=env, text=True)
        self.addCleanup(lambda: demo.poll() is None and (demo.kill(), demo.wait()))

        def text():
            with open(output_path, encoding="utf-8", errors="replace") as f:
                return f.read()

        windows = desktop.wait_until(
            lambda: desktop.find_windows(self.display.name, "^%s$" % desktop.WINDOW_TITLE),
            desktop.WINDOW_START_S)
        self.assertTrue(windows, "run %d: no window appeared:\n%s" % (number, text()))
        window = windows[0]
        match = READY.search(text())
        self.assertIsNotNone(match, "run %d: the simulator did not report its ports" % number)
        control, ground, camera = (int(p) for p in match.groups())

        with open(os.path.join(self.demo, "config", "KELPY", "KELPY-DownLoad.ini")) as f:
            settings = f.read()
        for section, port in (("camera", camera), ("control", control), ("ground", ground)):
            self.assertIn("[%s]\naddress=127.0.0.1\nport=%d\n" % (section, port), settings,
                          "run %d: the demo's settings do not point at the simulator" % number)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".config", "KELPY")),
                         "the demo wrote the user's own settings")

        if not terminal:
            # The link is tried only once the simulator has met the end of its input.
            self.assertTrue(desktop.wait_until(lambda: INPUT_ENDED in text(), SHOW_S),
                            "the simulator did not see its input end:\n" + text())
        # Link Device turns green: the program reads the demo's settings.
        desktop.xtool(self.display.name, "xdotool", "windowfocus", "--sync", str(window))
        desktop.xtool(self.display.name, "xdotool", "key", "space")
        green = desktop.wait_until(
            lambda: desktop.Shot(desktop.xtool(self.display.name, "xwd", "-silent", "-id",
                                               str(window))).green_pixels() >= TEXT_PIXELS,
            SHOW_S)
        self.assertTrue(green, "run %d: Link Device did not turn green" % number)

        if terminal:
            # The terminal reaches the simulator.
            demo.stdin.write("status\n")
            demo.stdin.flush()
            answered = desktop.wait_until(lambda: "ok: status" in text(), SHOW_S)
            self.assertTrue(answered, "run %d: the simulator did not answer the terminal" % number)

        desktop.close_window(self.display.name, window)
        started = time.monotonic()
        try:
            status = demo.wait(CLOSE_LIMIT_S + DEMO_STOP_S)
        except subprocess.TimeoutExpired:
            self.fail("run %d: the demo still runs %.1f s after its window was closed:\n%s"
                      % (number, time.monotonic() - started, text()))
        self.assertEqual(status, 0, "run %d: the demo ended with %d:\n%s" % (number, status, text()))
        # The demo's card folder is on the simulator's command line alone.
        card = os.path.join(self.demo, "card")
        left = desktop.wait_until(lambda: not processes_naming(card), DEMO_STOP_S)
        self.assertTrue(left, "run %d: the simulator still runs: %s"
                        % (number, processes_naming(card)))

    def test_demo_runs_and_runs_again(self):
        settings_file = os.path.join(self.demo, "config", "KELPY", "KELPY-DownLoad.ini")
        for number in (1, 2):
            with self.subTest(run=number):
                self.run_demo(number)
                if number == 1:
                    # As the window saves them: a restart must keep them.
                    with open(settings_file, "a") as f:
                        f.write(SAVED_IN_THE_WINDOW)
                else:
                    with open(settings_file) as f:
                        self.assertIn(SAVED_IN_THE_WINDOW, f.read(),
                                      "the demo dropped settings made in the window")
                card = [n for n in os.listdir(os.path.join(self.demo, "card"))
                        if not n.startswith(".")]
                self.assertEqual(len(card), DEMO_SAMPLES,
                                 "run %d: the demo card holds %d recordings" % (number, len(card)))

    def test_demo_without_a_terminal_serves_until_the_window_closes(self):
        self.run_demo(1, terminal=False)


if __name__ == "__main__":
    unittest.main()
