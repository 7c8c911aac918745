"""The fixture of every end-to-end test: one session (display, simulator,
program) per test, in a HOME of the test's own, with the evidence of a
failure kept under the build folder."""

import os
import re
import shutil
import tempfile
import time
import unittest

import kelpy_desktop as desktop

# How long the window may take to show what a step caused. A link loss takes
# six heartbeat ticks by design, hence the longer limit for it.
SHOW_S = 15
LINK_LOSS_S = 20
DOWNLOAD_S = 60
# Closing the window must end the process within this time.
CLOSE_LIMIT_S = 2.0
# At least this many pixels of a colour make a text in it.
TEXT_PIXELS = 40
# The boxes of Delete All (the English window): its question, then the
# message that it is done.
QUESTION_TITLE = "Delete All Files"
MESSAGE_TITLE = "Message"
# Lines in the program's output that mean it did not end cleanly.
UNCLEAN_OUTPUT = ("Destroyed while thread", "QThread: Destroyed", "Segmentation", "Aborted",
                  "terminate called")


def setUpModule():
    home = os.environ.get("HOME", "")
    if not os.path.basename(home).startswith("kelpy-test."):
        raise RuntimeError("end-to-end tests run under tests/isolate.sh")
    desktop.require_tools()


class E2ECase(unittest.TestCase):
    """Starts a session for each test; keeps screenshots and logs of a
    failure in $KELPY_BINARY_DIR/e2e-failures/."""

    samples = 3
    camera_fault = None
    # More options for the simulator, and the card's own files (name -> bytes).
    simulator_args = ()
    card = None
    # Tests that need several sessions start them with start_session().
    session_per_test = True

    def setUp(self):
        self.evidence = 0
        self.session = None
        if self.session_per_test:
            self.start_session()

    def start_session(self):
        """A new session in a new HOME; the one before it is stopped."""
        if self.session is not None:
            self.session.stop()
        self.home = tempfile.mkdtemp(prefix="home.", dir=os.environ["HOME"])
        os.makedirs(os.path.join(self.home, "Desktop"))
        self.work = os.path.join(self.home, "work")
        os.makedirs(self.work)
        self.session = desktop.Session(os.environ["KELPY_PROGRAM"], os.environ["KELPY_SOURCE_DIR"],
                                       self.home, self.work, samples=self.samples,
                                       camera_fault=self.camera_fault,
                                       simulator_args=self.simulator_args, card=self.card)
        self.addCleanup(self.session.stop)
        self.program = self.session.program
        self.simulator = self.session.simulator

    # Evidence -----------------------------------------------------------

    def keep_evidence(self):
        """Saves pictures of the window and the screen and copies the logs;
        returns the folder."""
        base = os.environ.get("KELPY_BINARY_DIR") or tempfile.gettempdir()
        self.evidence += 1
        folder = os.path.join(base, "e2e-failures", "%s-%d" % (self.id(), self.evidence))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        display = self.session.display.name
        for name, args in (("window.png", ["-id", str(self.program.window)]),
                           ("screen.png", ["-root"])):
            try:
                shot = desktop.Shot(desktop.xtool(display, "xwd", "-silent", *args))
                shot.save_png(os.path.join(folder, name))
            except Exception as error:  # the window may be gone already
                with open(os.path.join(folder, name + ".txt"), "w") as f:
                    f.write("no picture: %s\n" % error)
        for log in ("program.log", "simulator.log", "xvfb.log"):
            path = os.path.join(self.work, log)
            if os.path.exists(path):
                shutil.copy(path, folder)
        return folder

    def fail_here(self, message):
        folder = self.keep_evidence()
        self.fail("%s\n  screenshot: %s\n  logs: %s" % (
            message, os.path.join(folder, "window.png"), folder))

    def check(self, condition, message):
        if not condition:
            self.fail_here(message)

    def wait_shot(self, accept, timeout, message):
        """The first picture of the window that accept likes; fails with a
        screenshot when none comes in time."""
        shot = self.program.wait_for_shot(accept, timeout)
        if shot is None:
            self.fail_here(message)
        return shot

    # Steps ---------------------------------------------------------------

    def link(self):
        """Presses Link Device and waits for the green "Link Success!"."""
        self.program.press("link")
        self.wait_shot(lambda s: s.green_pixels() >= TEXT_PIXELS and s.red_pixels() == 0, SHOW_S,
                       "Link Device did not turn the status field green")

    def browse(self):
        """Presses Browse Files in Card and waits until the table shows one
        unselected row per card file."""
        count = len(self.session.card_files())
        self.program.press("browse")
        return self.wait_shot(lambda s: s.table_rows() == [False] * count, SHOW_S,
                              "the table does not show the card's %d files" % count)

    def wait_message_box(self, title=MESSAGE_TITLE):
        boxes = desktop.wait_until(
            lambda: desktop.find_windows(self.session.display.name, "^%s$" % title), SHOW_S)
        if not boxes:
            self.fail_here("no box titled %s appeared" % title)
        return boxes[0]

    def answer_yes(self, title=None):
        """Answers the question box that is up with Yes: the key Y, since
        Return would take its default answer, No."""
        box = self.wait_message_box(title or QUESTION_TITLE)
        desktop.xtool(self.session.display.name, "xdotool", "windowfocus", "--sync", str(box))
        self.program.keys("y")

    def close_and_expect_clean_exit(self, quit_question=False):
        """Closes the window as a window manager does; the process must end
        within CLOSE_LIMIT_S with status 0 and without complaint. With
        quit_question, a download runs: the window asks first, and Yes is
        the answer."""
        self.program.close()
        if quit_question:
            self.answer_yes("Quit")
        started = time.monotonic()
        status = self.program.wait_exit(CLOSE_LIMIT_S)
        if status is None:
            self.fail_here("the program still runs %.1f s after its window was closed"
                           % (time.monotonic() - started))
        output = self.program.output()
        self.check(status == 0, "exit status %s after closing the window" % status)
        for sign in UNCLEAN_OUTPUT:
            self.check(sign not in output, "the program wrote %r while ending" % sign)

    def assert_only_complete_files(self):
        """The desktop's DCIM folder holds nothing but whole copies of card
        files, no cut file under a card name, and in its private .partial
        folder at most the part of a cut transfer, "<name>.<size>.part"
        (".t<seconds>" before ".part": the camera's date of it), holding
        the first bytes of that card file for a resume."""
        card = self.session.card_files()
        parts = os.path.join(self.session.desktop_dcim, ".partial")
        for name, data in desktop.read_folder(parts).items():
            part = re.match(r"^(.+)\.(\d+)(?:\.t-?\d+)?\.part$", name)
            self.check(part is not None and part.group(1) in card,
                       "stray file %r left in DCIM/.partial" % name)
            if part and part.group(1) in card:
                whole = card[part.group(1)]
                self.check(int(part.group(2)) == len(whole) and whole.startswith(data),
                           "the part %r does not hold the first bytes of its file" % name)
        local = desktop.read_folder(self.session.desktop_dcim)
        for name, data in local.items():
            self.check(name in card, "stray file %r left in DCIM" % name)
            self.check(data == card[name], "%r in DCIM is not the card's file (%d of %d bytes)"
                       % (name, len(data), len(card[name])))
