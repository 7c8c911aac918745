"""`cmake --install` into a temporary DESTDIR: the program, its desktop
menu entry and its icons land where a desktop finds them, the manual pages,
the AppStream metadata and the package's documents where their readers look,
and nothing else is installed."""

import configparser
import os
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest

PROGRAM = "KELPY-DownLoad"
# The command-line program, installed beside the window.
OFFLOAD = "kelpy-offload"
# Named by the reverse-DNS id that the AppStream metadata has too.
APP_ID = "org.kelpy_download.kelpy_download"
DESKTOP_FILE = APP_ID + ".desktop"
PACKAGE = "kelpy-download"
ICON_NAME = "kelpy-download"
ICON_SIDES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
# The main categories of desktop menus; an entry needs one of them.
MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game",
                   "Graphics", "Network", "Office", "Science", "Settings", "System", "Utility"}
INSTALL_S = 120


def setUpModule():
    home = os.environ.get("HOME", "")
    if not os.path.basename(home).startswith("kelpy-test."):
        raise RuntimeError("tests must run under tests/isolate.sh")
    tempfile.tempdir = home


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class InstallTest(unittest.TestCase):
    # (prefix given to cmake --install, where the files go under it)
    PREFIXES = ("/usr", "/usr/local", "/opt/kelpy")

    def install(self, prefix):
        stage = tempfile.mkdtemp(prefix="stage.")
        self.addCleanup(shutil.rmtree, stage, True)
        env = dict(os.environ, DESTDIR=stage)
        result = subprocess.run(
            [os.environ["KELPY_CMAKE"], "--install", os.environ["KELPY_BINARY_DIR"],
             "--prefix", prefix],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=INSTALL_S)
        self.assertEqual(result.returncode, 0, "cmake --install failed:\n" +
                         result.stdout.decode(errors="replace"))
        return os.path.join(stage, prefix.lstrip("/"))

    def test_installed_files(self):
        for prefix in self.PREFIXES:
            with self.subTest(prefix=prefix):
                root = self.install(prefix)
                expected = {"bin/" + PROGRAM, "bin/" + OFFLOAD,
                            "share/applications/" + DESKTOP_FILE,
                            "share/metainfo/%s.metainfo.xml" % APP_ID,
                            "share/man/man1/%s.1.gz" % PROGRAM,
                            "share/man/man1/%s.1.gz" % OFFLOAD,
                            "share/doc/%s/copyright" % PACKAGE,
                            "share/doc/%s/changelog.gz" % PACKAGE}
                expected |= {"share/icons/hicolor/%dx%d/apps/%s.png" % (side, side, ICON_NAME)
                             for side in ICON_SIDES}
                found = set()
                for folder, _, files in os.walk(root):
                    for name in files:
                        found.add(os.path.relpath(os.path.join(folder, name), root))
                self.assertEqual(found, expected, "installed files differ from the expected set")

                for name in (PROGRAM, OFFLOAD):
                    program = os.path.join(root, "bin", name)
                    mode = os.stat(program).st_mode
                    self.assertTrue(mode & stat.S_IXUSR and mode & stat.S_IXOTH,
                                    "bin/%s is not executable for everyone" % name)
                    with open(program, "rb") as f:
                        self.assertEqual(f.read(4), b"\x7fELF", "bin/%s is no executable" % name)

                for side in ICON_SIDES:
                    icon = os.path.join(root, "share/icons/hicolor/%dx%d/apps/%s.png"
                                        % (side, side, ICON_NAME))
                    self.assertEqual(png_size(icon), (side, side),
                                     "the %dx%d icon is not a PNG of that size" % (side, side))

    def test_desktop_entry(self):
        root = self.install("/usr")
        path = os.path.join(root, "share", "applications", DESKTOP_FILE)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str  # keys are case-sensitive
        entry.read(path, encoding="utf-8")
        group = entry["Desktop Entry"]
        self.assertEqual(group.get("Type"), "Application")
        self.assertEqual(group.get("Name"), PROGRAM)
        self.assertEqual(group.get("Exec", "").split()[0], PROGRAM,
                         "Exec does not start the installed program by its name in bin/")
        self.assertTrue(os.path.exists(os.path.join(root, "bin", group.get("Exec").split()[0])))
        self.assertEqual(group.get("Icon"), ICON_NAME, "Icon does not name the installed icons")
        categories = set(filter(None, group.get("Categories", "").split(";")))
        self.assertTrue(categories & MAIN_CATEGORIES, "no main menu category: %s" % categories)
        self.assertEqual(group.get("Terminal"), "false")

        validator = shutil.which("desktop-file-validate")
        self.assertIsNotNone(validator, "desktop-file-validate is missing: run scripts/deps.sh")
        result = subprocess.run([validator, path], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=INSTALL_S)
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))
        self.assertEqual(result.stdout.strip(), b"", "desktop-file-validate warns: %s"
                         % result.stdout.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
