"""The real window against the bench simulator when the cable is pulled in
the middle of a batch: the batch waits and says so, and once the cable is
back it goes on by itself; a recording the camera no longer has fails at once
while the rest come down. Checked by the files on disk, the simulator's log,
the program's own log lines and the status bar as a person sees it."""

import os
import re
import time

import kelpy_desktop as desktop
from e2e_case import DOWNLOAD_S, SHOW_S, TEXT_PIXELS, E2ECase, setUpModule  # noqa: F401

# Small recordings through a slow cable: the batch takes seconds, not minutes.
RECORDING_BYTES = 150 * 1000
TETHER_RATE = "100k"
# The cable stays out this long.
CUT_S = 15
# The engine shows a stall as waiting after 3 s without data; the status bar
# counts the seconds.
COUNT_S = 5
# The engine's log lines when the batch begins and stops waiting.
WAITING_LINE = "BatchEngine waiting for the camera"
DATA_AGAIN_LINE = "BatchEngine data again"
RECORDING = "^camera: GET http://127\\.0\\.0\\.1:\\d+/sd/DCIM/100PELAG/%s -> "


def pattern(seed, size):
    """size bytes of their own for each seed."""
    return bytes((seed * 11 + i * 7 + (i >> 9)) & 0xFF for i in range(size))


class WaitingTest(E2ECase):
    samples = 0
    card = {"W%04d.MP4" % n: pattern(n, RECORDING_BYTES) for n in (1, 2, 3)}

    def program_log(self):
        with open(os.path.join(self.work, "program.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def download_all(self):
        """Selects every row of the table (one per recording at the browse)
        and presses Download File."""
        count = len(self.card)
        self.program.press("select_all")
        self.wait_shot(lambda s: s.table_rows() == [True] * count, SHOW_S,
                       "Select All did not select the %d rows" % count)
        # The focus waits on Cancel while the batch runs, and is on Download
        # again once it ends.
        self.program.press("download", focus_moves_to="download")

    def parts(self):
        """The bytes in the download folder's parts: part name -> size."""
        folder = os.path.join(self.session.desktop_dcim, ".partial")
        return {name: len(data) for name, data in desktop.read_folder(folder).items()}

    def stored(self):
        return {name for name, data in desktop.read_folder(self.session.desktop_dcim).items()
                if data == self.card.get(name)}

    def wait_all_stored(self, names, timeout):
        if not desktop.wait_until(lambda: self.stored() >= set(names), timeout):
            self.fail_here("not every recording came down whole: stored %s, parts %s"
                           % (sorted(self.stored()), self.parts()))

    def test_a_pulled_cable_waits_and_the_batch_goes_on_by_itself(self):
        self.link()
        self.browse()
        self.simulator.command("tether rate " + TETHER_RATE)
        self.download_all()
        # Mid-batch: one recording is down and the next is on its way.
        if not desktop.wait_until(lambda: self.stored() and any(self.parts().values()),
                                  DOWNLOAD_S):
            self.fail_here("the batch did not get to its second recording")
        self.simulator.command("tether cut")
        cut = time.monotonic()
        if not desktop.wait_until(lambda: WAITING_LINE in self.program_log(), SHOW_S):
            self.fail_here("the batch did not begin to wait for the camera")
        # The status bar counts the seconds without data although nothing
        # arrives: two pictures a few seconds apart differ there.
        before = self.program.shot()
        self.check(before.status_bar_text_pixels() >= TEXT_PIXELS, "the status bar says nothing")
        counted = self.program.wait_for_shot(
            lambda s: not s.same_region(before, s.status_bar_box()), COUNT_S)
        self.check(counted is not None, "the status bar stood still while the batch waited")
        stored_during_cut = self.stored()

        # The cable is out for CUT_S in all: the length of the wait is the case.
        time.sleep(max(0.0, cut + CUT_S - time.monotonic()))
        self.check(self.stored() == stored_during_cut, "a recording came down through a cut cable")
        self.simulator.command("tether restore")
        self.simulator.command("tether rate off")
        # No click: the batch goes on and ends by itself.
        self.wait_all_stored(self.card, DOWNLOAD_S)
        self.wait_shot(lambda s: s.status_bar_red_pixels() == 0 and
                       s.status_bar_text_pixels() >= TEXT_PIXELS, SHOW_S,
                       "the batch did not end in a plain status")
        log = self.program_log()
        self.check(log.find(DATA_AGAIN_LINE, log.find(WAITING_LINE)) >= 0,
                   "the batch never said it had data again")
        self.assert_only_complete_files()
        self.check(self.parts() == {}, "parts left after the batch: %s" % self.parts())

    def test_a_recording_gone_from_the_card_fails_at_once_and_the_rest_come_down(self):
        self.link()
        self.browse()
        gone = "W0002.MP4"
        os.remove(os.path.join(self.session.card, gone))
        self.download_all()
        rest = [name for name in self.card if name != gone]
        self.wait_all_stored(rest, DOWNLOAD_S)
        self.wait_shot(lambda s: s.status_bar_red_pixels() >= TEXT_PIXELS, SHOW_S,
                       "the batch did not end in a red status")
        self.check(self.simulator.count(RECORDING % re.escape(gone) + "404") == 1,
                   "the missing recording was not asked for exactly once")
        self.check(WAITING_LINE not in self.program_log(),
                   "the batch waited for a camera that answered 404")
        self.check(not os.path.exists(os.path.join(self.session.desktop_dcim, gone)),
                   "the missing recording was stored")
