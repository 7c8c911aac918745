"""Closing the window at any moment ends the program within two seconds with
exit status 0 (during a download once its question is answered Yes), and
leaves nothing behind but complete files.

Each row of the table brings the window into one situation, from outside as
a person and a bench would, and then closes it with WM_DELETE_WINDOW."""

import os
import re
import unittest

import kelpy_desktop as desktop
from e2e_case import (SHOW_S, TEXT_PIXELS, E2ECase,
                      setUpModule)  # noqa: F401  (setUpModule runs for this module)

# A transfer's part, in the download folder's private .partial folder.
PART_FILE = re.compile(r"^.+\.part$")


def during_browse(case):
    """The camera answers slowly; the window is closed while the browse is
    still asking."""
    case.simulator.command("camera-fault slow")
    case.program.press("browse")
    started = case.simulator.wait_for(lambda line: "getfilecount.cgi" in line, SHOW_S)
    case.check(started is not None, "the browse did not begin")


def during_download(case):
    """A download under way: its temporary file is on disk, the file itself
    far from complete (the camera sends 4 KiB every 50 ms)."""
    case.browse()
    case.program.press("select_all")
    case.wait_shot(lambda s: all(s.table_rows()) and s.table_rows(), SHOW_S,
                   "Select All did not select the rows")
    case.simulator.command("camera-fault slow")
    case.program.press("download", focus_moves_to="download")

    def part_growing():
        parts = os.path.join(case.session.desktop_dcim, ".partial")
        for name, data in desktop.read_folder(parts).items():
            if PART_FILE.match(name) and data:
                return True
        return False

    case.check(desktop.wait_until(part_growing, SHOW_S), "no download got under way")


def while_reconnecting(case):
    """The vehicle hosts refuse new connections and drop the open ones: the
    link threads keep trying to connect again."""
    case.simulator.command("refuse on")
    case.simulator.command("close")
    case.wait_shot(lambda s: s.red_pixels() >= TEXT_PIXELS, SHOW_S,
                   "the status field did not turn red after the connections were dropped")
    attempts = case.simulator.count(r"connection from")
    case.check(attempts >= 2, "the link was never up (%d connections)" % attempts)


def with_message_box_open(case):
    """Delete All has shown its message box, which waits for Ok."""
    case.browse()
    case.program.press("delete_all")
    case.answer_yes()
    case.wait_message_box()


# Every situation starts from a linked window with the card's samples.
SITUATIONS = (during_browse, during_download, while_reconnecting, with_message_box_open)


class CleanExitTest(E2ECase):
    session_per_test = False

    def test_close_at_any_moment(self):
        for situation in SITUATIONS:
            with self.subTest(situation=situation.__name__):
                self.start_session()
                self.link()
                situation(self)
                self.close_and_expect_clean_exit(quit_question=situation is during_download)
                self.assert_only_complete_files()


if __name__ == "__main__":
    unittest.main()
