"""The real window against a bench camera that answers the way a hostile or
broken camera does: late, empty or malformed success replies, a delete it
refuses, names the listing must not trust, sizes that disagree and bodies
that never end. Checked as a person sees it (which box comes, by its title;
a red status; the table's rows), by the simulator's log and by the files on
the card and on disk."""

import os
import re
import unittest

import kelpy_desktop as desktop
from e2e_case import (DOWNLOAD_S, MESSAGE_TITLE, QUESTION_TITLE, SHOW_S, TEXT_PIXELS,  # noqa: F401
                      E2ECase, setUpModule)  # (setUpModule runs for this module)

FORMAT_TITLE = "Format Card"
DELETE_TITLE = "Delete File"
# The late-body camera holds a body back this long (tools/benchsim/camera.py).
LATE_BODY_S = 5
RECORDING = "^camera: GET http://127\\.0\\.0\\.1:\\d+/sd/DCIM/100PELAG/%s -> "


def recording_gets(simulator, target):
    """How many GETs of the recording whose request target ends in target."""
    return simulator.count(RECORDING % re.escape(target))


def pattern(seed, size):
    """size bytes of their own for each seed."""
    return bytes((seed * 7 + i * 13 + (i >> 8)) & 0xFF for i in range(size))


class HostileCase(E2ECase):
    def browse_rows(self, count):
        """Presses Browse Files in Card and waits for count unselected rows."""
        self.program.press("browse")
        return self.wait_shot(lambda s: s.table_rows() == [False] * count, SHOW_S,
                              "the table does not show %d rows" % count)

    def select_all(self, count):
        self.program.press("select_all")
        self.wait_shot(lambda s: s.table_rows() == [True] * count, SHOW_S,
                       "Select All did not select the %d rows" % count)

    def download_all(self, count):
        self.select_all(count)
        # The focus waits on Cancel while the batch runs, and is on Download
        # again once it ends.
        self.program.press("download", focus_moves_to="download")

    def wait_any_box(self, titles, timeout=SHOW_S, exclude=()):
        """The title and id of the first box with one of the titles to appear
        (other than the windows in exclude: the question, whose title the
        failure box shares)."""
        def found():
            for title in titles:
                boxes = [box for box in desktop.find_windows(self.session.display.name,
                                                             "^%s$" % title)
                         if box not in exclude]
                if boxes:
                    return title, boxes[0]
            return None
        box = desktop.wait_until(found, timeout)
        if not box:
            self.fail_here("none of the boxes %s appeared" % (titles,))
        return box

    def close_box(self, box, title):
        desktop.xtool(self.session.display.name, "xdotool", "windowfocus", "--sync", str(box))
        self.program.keys("Return")
        gone = desktop.wait_until(
            lambda: not desktop.find_windows(self.session.display.name, "^%s$" % title), SHOW_S)
        self.check(gone, "the box %r did not close on Return" % title)
        self.program.activate()

    def answer_yes_to(self, title, before=None):
        """Answers the question box with Yes (the key Y), after calling before
        once the box is up; its window id."""
        box = self.wait_message_box(title)
        if before is not None:
            before()
        desktop.xtool(self.session.display.name, "xdotool", "windowfocus", "--sync", str(box))
        self.program.keys("y")
        return box

    def press_until_asked(self, button, title):
        """Presses the button until its question comes: right after a batch
        the window may still be finishing it (its copies read back, the
        manifest written and flushed, slow on a busy disk), and a press then
        does nothing."""
        def asked():
            self.program.press(button)
            return desktop.wait_until(
                lambda: desktop.find_windows(self.session.display.name, "^%s$" % title), 1)
        if not desktop.wait_until(asked, DOWNLOAD_S):
            self.fail_here("%s did not ask its question" % button)

    def local_files(self):
        """Every file under the download folder, hidden and in subfolders:
        path relative to it -> bytes."""
        found = {}
        top = self.session.desktop_dcim
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, top)] = f.read()
        return found

    def wait_local(self, name, data, timeout=DOWNLOAD_S):
        """Waits until the download folder holds name with exactly data."""
        path = os.path.join(self.session.desktop_dcim, name)

        def arrived():
            try:
                with open(path, "rb") as f:
                    return f.read() == data
            except OSError:
                return False
        if not desktop.wait_until(arrived, timeout):
            self.fail_here("%r did not arrive whole; the download folder holds %s" % (
                name, {n: len(d) for n, d in self.local_files().items()}))


class CardMaintenanceTest(HostileCase):
    """Delete File, Delete All and Format against replies that only look like
    the camera's success, or come late, or never come."""

    def test_format_whose_success_comes_late_is_shown_formatted(self):
        self.link()
        self.browse()
        self.program.press("format")
        # The camera holds its bodies back once the card has been read again
        # for the question, so only the format's answer comes late.
        question = self.answer_yes_to(
            FORMAT_TITLE, before=lambda: self.simulator.command("camera-fault late-body"))
        # Longer than the camera holds the body back, and no shorter than SHOW_S.
        title, box = self.wait_any_box([MESSAGE_TITLE, FORMAT_TITLE], LATE_BODY_S + SHOW_S,
                                       exclude=(question,))
        self.close_box(box, title)
        self.check(title == MESSAGE_TITLE, "a late success was shown as a failure (%r box)" % title)
        self.check(self.session.card_files() == {}, "the camera did not format the card")
        self.wait_shot(lambda s: s.table_rows() == [] and s.status_bar_red_pixels() == 0, SHOW_S,
                       "the table is not empty, or the status is red, after the format")

    def test_a_refused_delete_is_named_and_the_run_goes_on(self):
        self.link()
        card = self.session.card_files()
        names = sorted(card)
        self.assertEqual(len(names), 3, "three samples on the card")
        self.simulator.command("recording-fault %s refuse-delete" % names[1])
        self.browse()
        self.select_all(3)
        self.program.press("delete")
        question = self.answer_yes_to(DELETE_TITLE)
        _, box = self.wait_any_box([DELETE_TITLE], exclude=(question,))
        self.close_box(box, DELETE_TITLE)
        self.check(sorted(self.session.card_files()) == [names[1]],
                   "the card holds %s, not only the refused %s"
                   % (sorted(self.session.card_files()), names[1]))
        for name in (names[0], names[2]):
            self.check(self.simulator.count("^camera: deleted %s$" % re.escape(name)) == 1,
                       "%s was not deleted past the refused one" % name)
        self.check(self.simulator.count("^camera: refused to delete %s " % re.escape(names[1]))
                   == 1, "the middle delete was not asked for once")
        # The row left stays selected, ready for another try.
        self.wait_shot(lambda s: len(s.table_rows()) == 1 and s.status_bar_red_pixels() > 0,
                       SHOW_S, "the refused recording's row is not the one left, in a red status")

    def test_success_bodies_that_are_not_the_success_reply(self):
        self.link()
        card = self.session.card_files()
        self.browse()
        rows = len(card)
        # (camera fault, button, its question and failure box)
        table = [(fault, button, title)
                 for fault in ("success-nul", "success-500", "success-500-tab",
                               "success-huge-chunk")
                 for button, title in (("delete_all", QUESTION_TITLE), ("format", FORMAT_TITLE))]
        for fault, button, title in table:
            with self.subTest(fault=fault, button=button):
                # A row that failed may have emptied the table: list the card again.
                if self.program.settled_shot().table_rows() != [False] * rows:
                    self.browse()
                self.simulator.command("camera-fault " + fault)
                self.program.press(button)
                question = self.answer_yes_to(title)
                shown, box = self.wait_any_box([MESSAGE_TITLE, title], exclude=(question,))
                # Closed first, so that the next row finds the window free.
                self.close_box(box, shown)
                self.check(shown == title, "%s to %s was shown as a success" % (fault, button))
                self.check(self.session.card_files() == card, "the card changed")
                self.wait_shot(
                    lambda s: s.table_rows() == [False] * rows and s.status_bar_red_pixels() > 0,
                    SHOW_S, "after %s to %s the table changed or the status is not red"
                    % (fault, button))


class DeleteEmptyTest(HostileCase):
    samples = 1

    def test_delete_answered_by_an_empty_200_is_shown_deleted(self):
        self.link()
        (name,) = self.session.card_files()
        self.browse()
        self.simulator.command("camera-fault delete-empty")
        self.select_all(1)
        self.program.press("delete")
        question = self.answer_yes_to(DELETE_TITLE)
        self.check(self.simulator.wait_for(lambda line: line == "camera: deleted " + name, SHOW_S)
                   is not None, "the camera was not asked to delete %s" % name)
        self.wait_shot(lambda s: s.table_rows() == [], SHOW_S, "the deleted row is still shown")
        shot = self.program.settled_shot()
        warnings = [box for box in desktop.find_windows(self.session.display.name,
                                                        "^%s$" % DELETE_TITLE)
                    if box != question]
        self.check(not warnings, "a warning box came for a delete the camera carried out")
        self.check(shot.status_bar_red_pixels() == 0, "the status is red after a done delete")
        self.check(shot.status_bar_text_pixels() >= TEXT_PIXELS, "the status says nothing")


# Four names where the program keeps its own part files: the camera's files
# of those names must come down as they are.
PART_CARD = {
    "A.MP4": pattern(1, 1000),
    ".A.MP4.1000.part": pattern(2, 1000),
    "B.MP4": pattern(3, 1000),
    ".B.MP4.1000.part": pattern(4, 400),
}
# Two names that are not UTF-8 and one that is (U+FFFD).
BYTE_CARD = {b"\xff.MP4": pattern(5, 3000), b"\xef\xbf\xbd.MP4": pattern(6, 3000),
             b"caf\xe9.MP4": pattern(7, 3000)}
RECORDING_BYTES = 5000


class PartNamesTest(HostileCase):
    samples = 0
    card = PART_CARD
    simulator_args = ("--list-hidden",)

    def test_part_file_names_come_down_byte_for_byte(self):
        self.link()
        self.browse_rows(len(PART_CARD))
        self.download_all(len(PART_CARD))
        # All four at once: a program that takes one of them for its own part
        # of another would consume it after it arrived.
        self.check(self.simulator.wait_for(
            lambda line: re.match(RECORDING % re.escape("B.MP4"), line), DOWNLOAD_S) is not None,
            "B.MP4, the batch's last, was not fetched")
        whole = desktop.wait_until(
            lambda: all(self.local_files().get(n) == d for n, d in PART_CARD.items()), SHOW_S)
        if not whole:
            local = self.local_files()
            self.fail_here("the download folder holds %s: not each camera file byte for byte"
                           % {n: (len(d), d == PART_CARD.get(n)) for n, d in local.items()})
        for name in PART_CARD:
            self.check(recording_gets(self.simulator, name) == 1,
                       "%s was not fetched exactly once" % name)


class ByteNamesTest(HostileCase):
    samples = 0
    card = BYTE_CARD

    def test_only_the_utf8_name_is_listed_fetched_and_deleted(self):
        self.link()
        self.browse_rows(1)
        self.download_all(1)
        self.wait_local(os.fsdecode(b"\xef\xbf\xbd.MP4"), BYTE_CARD[b"\xef\xbf\xbd.MP4"])
        gets = [line for line in self.simulator.lines if re.match(RECORDING % ".*", line)]
        self.check(len(gets) == 1 and recording_gets(self.simulator, "%EF%BF%BD.MP4") == 1,
                   "the download fetched %s, not exactly %%EF%%BF%%BD.MP4" % gets)
        self.press_until_asked("delete", DELETE_TITLE)
        self.answer_yes_to(DELETE_TITLE)
        self.check(self.simulator.wait_for(
            lambda line: line == "camera: deleted \\xef\\xbf\\xbd.MP4", SHOW_S) is not None,
            "the listed recording was not deleted")
        self.wait_shot(lambda s: s.table_rows() == [], SHOW_S, "the deleted row is still shown")
        left = sorted(os.listdir(os.fsencode(self.session.card)))
        self.check(left == [b"caf\xe9.MP4", b"\xff.MP4"],
                   "the card holds %s: a delete reached another file" % left)
        self.check(self.simulator.count("^camera: deleted ") == 1, "more than one delete")


def sized_card(*names):
    return {name: pattern(i, RECORDING_BYTES) for i, name in enumerate(names)}


class SizesTest(HostileCase):
    """A batch of Select All + Download File in which one recording's sizes
    are wrong; the next one must still come down whole."""

    samples = 0
    card = sized_card("A.MP4", "B.MP4", "C.MP4", "D.MP4", "E.MP4", "F.MP4", "G.MP4")
    # (recording, its fault, what becomes of it)
    table = [("A.MP4", "info-size-zero", "fetched"), ("C.MP4", "short-length", "failed"),
             ("E.MP4", "endless-body", "failed"), ("G.MP4", "endless-chunk-huge", "failed")]
    simulator_args = tuple(arg for name, fault, _ in table
                           for arg in ("--recording-fault", "%s=%s" % (name, fault)))

    def test_wrong_sizes_store_nothing_false_and_the_batch_goes_on(self):
        self.link()
        self.browse_rows(len(self.card))
        self.download_all(len(self.card))
        # The sound recordings after each faulty one, in the batch's order.
        for name in ("B.MP4", "D.MP4", "F.MP4"):
            self.wait_local(name, self.card[name])
        # G.MP4 is last: its end is the simulator's log line of its GET.
        self.check(self.simulator.wait_for(
            lambda line: re.match(RECORDING % re.escape("G.MP4"), line), DOWNLOAD_S) is not None,
            "G.MP4 was not asked for")
        self.wait_shot(lambda s: s.status_bar_red_pixels() > 0, DOWNLOAD_S,
                       "the batch did not end in a red status")
        local = self.local_files()
        for name, fault, fate in self.table:
            with self.subTest(name=name, fault=fault):
                self.check(recording_gets(self.simulator, name) >= 1, "%s was not fetched" % name)
                if fate == "fetched":
                    self.check(local.get(name, self.card[name]) == self.card[name],
                               "%s is stored with %d bytes, not the camera's %d"
                               % (name, len(local.get(name, b"")), RECORDING_BYTES))
                else:
                    self.check(name not in local, "%s is stored (%d bytes) though its sizes "
                               "disagree" % (name, len(local.get(name, b""))))
        oversized = {path: len(data) for path, data in local.items()
                     if len(data) > RECORDING_BYTES}
        self.check(not oversized, "files larger than any recording remain: %s" % oversized)


if __name__ == "__main__":
    unittest.main()
