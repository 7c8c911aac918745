#!/usr/bin/env python3
"""Takes the README's pictures of the window: linked to the bench simulator
with its sample card listed, in English (window-en.png) and in Chinese
(window-zh.png). Uses the machinery of the end-to-end tests: its own Xvfb,
the simulator on loopback, keys sent from outside, xwd pictures.

Usage: screenshots.py PROGRAM OUTPUT_DIR (run by scripts/screenshots.sh,
with HOME set to a temporary folder)."""

import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import kelpy_desktop as desktop  # noqa: E402

SAMPLES = 3
# How long the window may take to show what a key caused, in seconds.
SHOW_S = 15
# The vehicle sends a heartbeat every second.
HEARTBEAT_S = 5
TEXT_PIXELS = 40


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    program, out_dir = sys.argv[1], sys.argv[2]
    desktop.require_tools()
    home = tempfile.mkdtemp(prefix="home.", dir=os.environ["HOME"])
    os.makedirs(os.path.join(home, "Desktop"))
    work = os.path.join(home, "work")
    os.makedirs(work)
    source = os.path.join(here, "..")
    session = desktop.Session(program, source, home, work, samples=SAMPLES)
    try:
        window = session.program
        window.press("link")
        if not window.wait_for_shot(lambda s: s.green_pixels() >= TEXT_PIXELS, SHOW_S):
            raise RuntimeError("the window did not link to the simulator")
        window.press("browse")
        if not window.wait_for_shot(lambda s: s.table_rows() == [False] * SAMPLES, SHOW_S):
            raise RuntimeError("the window did not list the card")
        # The pictures show no keyboard focus frame on a button.
        before = window.settled_shot()
        window.focus("language")
        if not window.wait_for_shot(lambda s: s != before, SHOW_S):
            raise RuntimeError("the focus did not move to the language box")
        english = window.settled_shot()
        window.keys("Down")
        if not window.wait_for_shot(lambda s: s != english, SHOW_S):
            raise RuntimeError("the window did not switch to Chinese")
        # The status text follows the language when the next heartbeat sets it.
        switched = window.settled_shot()
        window.wait_for_shot(lambda s: s.green_pixels() != switched.green_pixels(), HEARTBEAT_S)
        chinese = window.settled_shot()
        os.makedirs(out_dir, exist_ok=True)
        for name, shot in (("window-en.png", english), ("window-zh.png", chinese)):
            path = os.path.join(out_dir, name)
            shot.save_png(path)
            print("wrote %s (%d x %d)" % (os.path.normpath(path), shot.width, shot.height))
    finally:
        session.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
