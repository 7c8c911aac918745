#!/usr/bin/env python3
"""Takes the README's pictures of an offload report (report-en.png,
report-zh.png): one offload by kelpy-offload from the bench simulator's
card into a dive folder (a folder template with a job code, a backup folder
beside the download folder), its report drawn by Qt's rich text on the
offscreen platform. The camera listens on loopback; every folder is
under the temporary HOME.

Usage: report_shots.py KELPY_OFFLOAD KELPY_REPORTPNG OUTPUT_DIR (run by
scripts/screenshots.sh, with HOME set to a temporary folder)."""

import glob
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import kelpy_desktop as desktop  # noqa: E402

SAMPLES = 4
JOB = "NORTH-7"
PILOT = "A. Pilot"
OFFLOAD_S = 120
PICTURE_WIDTH = 1400
LANGUAGES = (("en", "C.UTF-8"), ("zh", "zh_CN.UTF-8"))


def settings(config_home, camera_port, folder, backup):
    desktop.write_settings(config_home, camera_port, 9, 9)
    path = os.path.join(config_home, *desktop.SETTINGS_FILE)
    with open(path, "a", encoding="utf-8") as f:
        f.write("[download]\nfolder=%s\nbackup=%s\nfolder_template={date}_{job}_DIVE{dive}\n"
                "author=%s\n" % (folder, backup, PILOT))


def offload(program, env):
    done = subprocess.run([program, "download", "--all", "--job", JOB], env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=OFFLOAD_S)
    if done.returncode != 0:
        raise RuntimeError("kelpy-offload download ended with %d:\n%s%s"
                           % (done.returncode, done.stdout, done.stderr))


def the_report(folder):
    reports = sorted(glob.glob(os.path.join(folder, "*", "ascmhl", "*_report.html")))
    if not reports:
        raise RuntimeError("no report under %s" % folder)
    return reports[-1]


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    program, renderer, out_dir = sys.argv[1:]
    home = os.environ["HOME"]
    source = os.path.join(here, "..")
    os.makedirs(out_dir, exist_ok=True)
    for language, locale in LANGUAGES:
        base = os.path.join(home, language)
        card, dives, backup = (os.path.join(base, n) for n in ("card", "dives", "backup"))
        os.makedirs(dives)
        os.makedirs(backup)
        config_home = os.path.join(base, ".config")
        camera = desktop.BenchSimulator(source, card, os.path.join(base, "simulator.log"),
                                        samples=SAMPLES)
        try:
            settings(config_home, camera.camera_port, dives, backup)
            env = dict(os.environ, XDG_CONFIG_HOME=config_home, LC_ALL=locale,
                       LANGUAGE="", LANG=locale)
            offload(program, env)
        finally:
            camera.stop()
        picture = os.path.join(out_dir, "report-%s.png" % language)
        subprocess.run([renderer, the_report(dives), picture, str(PICTURE_WIDTH)], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
