"""The real window under Xvfb against the bench simulator, driven by keys
sent from outside and checked by its pixels, its title, the simulator's log
and the files on disk."""

import unittest

import kelpy_desktop as desktop
from e2e_case import (DOWNLOAD_S, LINK_LOSS_S, MESSAGE_TITLE, QUESTION_TITLE, SHOW_S,  # noqa: F401
                      TEXT_PIXELS, E2ECase, setUpModule)  # (setUpModule runs for this module)

INFO_REQUEST = r"^camera: GET /cgi-bin/hi3510/getfileinfo\.cgi\?&-name=sd/DCIM/100PELAG/%s -> 200 "


def linked(shot):
    return shot.green_pixels() >= TEXT_PIXELS and shot.red_pixels() == 0


def unlinked(shot):
    return shot.red_pixels() >= TEXT_PIXELS and shot.green_pixels() == 0


class LinkTest(E2ECase):
    samples = 0

    def test_link_follows_the_heartbeats(self):
        start = self.program.settled_shot()
        self.check(start.green_pixels() == 0 and start.red_pixels() == 0,
                   "the status field shows a state before Link Device was pressed")
        # The status bar says nothing yet: its text box holds no part of the
        # folder display at its right, so the text checks see the text alone.
        self.check(start.status_bar_text_pixels() < TEXT_PIXELS,
                   "the status bar's text box reaches into the folder display")

        self.link()
        self.check(self.simulator.wait_for(
            lambda line: line.startswith("control: received heartbeat reply"), SHOW_S) is not None,
            "the control host got no heartbeat reply")
        self.check(self.simulator.wait_for(
            lambda line: line.startswith("ground: received heartbeat reply"), SHOW_S) is not None,
            "the ground host got no heartbeat reply")

        # (bench command, picture that must follow, time it may take)
        steps = [
            ("heartbeats off", unlinked, LINK_LOSS_S, "red after the heartbeats stopped"),
            ("heartbeats on", linked, LINK_LOSS_S, "green after the heartbeats resumed"),
        ]
        for command, accept, timeout, expected in steps:
            with self.subTest(command=command):
                self.simulator.command(command)
                self.wait_shot(accept, timeout, "the status field did not turn " + expected)
        self.check(self.program.title() == desktop.WINDOW_TITLE,
                   "the window title changed to %r" % self.program.title())


class CardTest(E2ECase):
    def test_browse_lists_the_card(self):
        self.link()
        card = self.session.card_files()
        self.assertEqual(len(card), self.samples, "the simulator wrote its samples")
        self.browse()
        for name in card:
            self.check(self.simulator.count(INFO_REQUEST % name.replace(".", r"\.")) == 1,
                       "no single information request for %s" % name)
        self.check(self.simulator.count(r"getfilecount\.cgi") == 1,
                   "the count was not asked for exactly once")

    def test_select_all_and_download_copies_every_file(self):
        self.link()
        self.browse()
        card = self.session.card_files()
        self.program.press("select_all")
        self.wait_shot(lambda s: s.table_rows() == [True] * len(card), SHOW_S,
                       "Select All did not select every row")
        # The focus waits on Cancel while the batch runs, and is on Download
        # again once it ends.
        self.program.press("download", focus_moves_to="download")
        done = desktop.wait_until(
            lambda: desktop.read_folder(self.session.desktop_dcim) == card, DOWNLOAD_S)
        if not done:
            local = desktop.read_folder(self.session.desktop_dcim)
            self.fail_here("DCIM holds %s, not the card's %s" % (
                {n: len(d) for n, d in local.items()}, {n: len(d) for n, d in card.items()}))
        for name in card:
            self.check(self.simulator.count(r"^camera: GET http://127\.0\.0\.1:\d+/sd/DCIM/100PELAG/"
                                            + name.replace(".", r"\.") + r" -> 200 ") == 1,
                       "%s was not fetched exactly once" % name)

    def test_delete_all_asks_then_empties_table_and_card(self):
        self.link()
        self.browse()
        self.program.press("delete_all")
        box = self.wait_message_box(QUESTION_TITLE)
        # Return takes the default answer, No: nothing is deleted.
        desktop.xtool(self.session.display.name, "xdotool", "windowfocus", "--sync", str(box))
        self.program.keys("Return")
        gone = desktop.wait_until(
            lambda: not desktop.find_windows(self.session.display.name, "^%s$" % QUESTION_TITLE),
            SHOW_S)
        self.check(gone, "the question did not close on Return")
        self.check(len(self.session.card_files()) == self.samples, "No deleted files")
        self.program.press("delete_all")
        self.answer_yes()
        box = self.wait_message_box()
        self.check(self.simulator.wait_for(lambda line: line == "camera: deleted all", SHOW_S)
                   is not None, "the camera was not asked to delete all files")
        self.check(self.session.card_files() == {}, "the card still holds files")
        # Return presses the box's Ok button.
        desktop.xtool(self.session.display.name, "xdotool", "windowfocus", "--sync", str(box))
        self.program.keys("Return")
        gone = desktop.wait_until(
            lambda: not desktop.find_windows(self.session.display.name, "^%s$" % MESSAGE_TITLE),
            SHOW_S)
        self.check(gone, "the message box did not close on Return")
        self.program.activate()
        self.wait_shot(lambda s: s.table_rows() == [], SHOW_S,
                       "the table still shows rows after Delete All")


class LanguageTest(E2ECase):
    samples = 0

    def test_chinese_changes_the_captions_and_english_restores_them(self):
        # The reference picture shows the focus on the language box, the
        # widget that the keys below go to.
        before = self.program.settled_shot()
        self.program.focus("language")
        self.wait_shot(lambda s: s != before, SHOW_S,
                       "the focus frame did not move to the language box")
        english = self.program.settled_shot()
        width, height = english.width, english.height
        # Regions that hold captions and nothing else that could change: the
        # version captions and the button row of the file panel.
        regions = {
            "version captions": (0, height // 8, width // 5, height // 3),
            "file buttons": (0, height // 3, width, height // 2),
        }

        self.program.keys("Down")
        chinese = self.wait_shot(
            lambda s: not any(s.same_region(english, box) for box in regions.values()), SHOW_S,
            "choosing Chinese did not change the captions")
        for name, box in regions.items():
            self.check(not chinese.same_region(english, box), "the %s did not change" % name)
        self.check(self.program.title() == desktop.WINDOW_TITLE,
                   "the title followed the language: %r" % self.program.title())

        self.program.keys("Up")
        self.wait_shot(lambda s: s == english, SHOW_S,
                       "choosing English again did not restore the English window")
        self.check(self.program.title() == desktop.WINDOW_TITLE,
                   "the title changed: %r" % self.program.title())


if __name__ == "__main__":
    unittest.main()
