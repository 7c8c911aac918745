"""The Debian package as a user gets it: made by CPack from this build, checked
by lintian and the AppStream and desktop validators, unpacked into a
temporary root (dpkg-deb -x) and both programs run from there, so that a file
the package lacks fails here."""

import gzip
import hashlib
import io
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import manpage

PROGRAMS = ("KELPY-DownLoad", "kelpy-offload")
ICON_NAME = "kelpy-download"
ICON_SIDES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
ZH = "zh_CN"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# Making the package checks that the build is complete first.
PACKAGE_S = 240
RUN_S = 60
# What the offscreen platform says of every window it shows; the window's
# test on a real display (tests/app/x11_close.sh) checks it starts silently.
OFFSCREEN_NOTES = ("This plugin does not support propagateSizeHints()",)
# The permissions a package's files and folders have.
FOLDER_MODE = 0o755
PROGRAM_MODE = 0o755
FILE_MODE = 0o644


def setUpModule():
    home = os.environ.get("HOME", "")
    if not os.path.basename(home).startswith("kelpy-test."):
        raise RuntimeError("tests must run under tests/isolate.sh")
    tempfile.tempdir = home


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=kwargs.pop("timeout", RUN_S), **kwargs)


def text(result):
    return (result.stdout + result.stderr).decode(errors="replace")


def tar_members(deb, part):
    """The members of the package's data (--fsys-tarfile) or control
    (--ctrl-tarfile) archive, by path without the leading "./"."""
    result = run(["dpkg-deb", part, deb])
    if result.returncode != 0:
        raise AssertionError("dpkg-deb %s: %s" % (part, text(result)))
    with tarfile.open(fileobj=io.BytesIO(result.stdout)) as archive:
        members = {}
        for member in archive.getmembers():
            name = os.path.normpath(member.name)
            if name != ".":
                members[name] = member
        return members


def changelog_versions(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return re.findall(r"^\S+ \(([^)]+)\) ", f.read(), re.MULTILINE)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = os.environ["KELPY_VERSION"]
        cls.name = os.environ["KELPY_PACKAGE_NAME"]
        cls.app_id = os.environ["KELPY_APP_ID"]
        cls.arch = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
        cls.work = tempfile.mkdtemp(prefix="package.")
        built = run([os.environ["KELPY_CPACK"], "--config", os.environ["KELPY_CPACK_CONFIG"],
                     "-B", os.path.join(cls.work, "out")], timeout=PACKAGE_S)
        if built.returncode != 0:
            shutil.rmtree(cls.work, True)
            raise AssertionError("cpack failed:\n" + text(built))
        cls.deb = os.path.join(cls.work, "out", "%s_%s_%s.deb" % (cls.name, cls.version, cls.arch))
        if not os.path.isfile(cls.deb):
            found = os.listdir(os.path.join(cls.work, "out"))
            shutil.rmtree(cls.work, True)
            raise AssertionError("no %s among %s" % (os.path.basename(cls.deb), found))
        cls.root = os.path.join(cls.work, "root")
        unpacked = run(["dpkg-deb", "-x", cls.deb, cls.root])
        if unpacked.returncode != 0:
            shutil.rmtree(cls.work, True)
            raise AssertionError("dpkg-deb -x: " + text(unpacked))
        cls.usr = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, True)

    def packaged(self, *parts):
        return os.path.join(self.usr, *parts)

    def field(self, name):
        result = run(["dpkg-deb", "--field", self.deb, name])
        self.assertEqual(result.returncode, 0, text(result))
        return result.stdout.decode().strip()

    # The package as lintian, dpkg and a reviewer see it.

    def test_lintian(self):
        lintian = shutil.which("lintian")
        self.assertIsNotNone(lintian, "lintian is missing: run scripts/deps.sh")
        result = run([lintian, "--fail-on", "error,warning", self.deb], timeout=PACKAGE_S)
        findings = [line for line in result.stdout.decode(errors="replace").splitlines()
                    if line[:2] in ("E:", "W:")]
        self.assertEqual(findings, [], "lintian finds errors or warnings")
        self.assertEqual(result.returncode, 0, text(result))

    def test_control(self):
        self.assertEqual(self.field("Package"), self.name)
        self.assertEqual(self.field("Version"), self.version)
        self.assertEqual(self.field("Architecture"), self.arch)
        self.assertTrue(re.match(r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$", self.field("Maintainer")),
                        "the maintainer is no name and address: " + self.field("Maintainer"))
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 1, "the extended description is empty")

        control = tar_members(self.deb, "--ctrl-tarfile")
        self.assertIn("md5sums", control)
        for name, member in control.items():
            self.assertEqual((member.uname, member.gname), ("root", "root"), name)
            self.assertEqual(member.mode & 0o7777, FILE_MODE,
                             "control file %s is %o" % (name, member.mode & 0o7777))

    def test_depends_names_every_library_the_programs_link(self):
        depends = self.field("Depends")
        declared = {alternative.split()[0] for item in depends.split(",")
                    for alternative in item.split("|")}
        for program in PROGRAMS:
            path = self.packaged("bin", program)
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                                run(["readelf", "-d", path]).stdout.decode())
            self.assertTrue(needed, "%s links no library?" % program)
            found = {}
            for line in run(["ldd", path]).stdout.decode().splitlines():
                # "libc.so.6 => /lib/.../libc.so.6 (0x...)", and the loader by
                # its path alone.
                match = re.match(r"\s*(\S+) => (/\S+)", line) or \
                    re.match(r"\s*(/\S*/(\S+)) \(", line)
                if match and match.group(1).startswith("/"):
                    found[match.group(2)] = match.group(1)
                elif match:
                    found[match.group(1)] = match.group(2)
            for library in needed:
                with self.subTest(program=program, library=library):
                    self.assertIn(library, found, "%s does not find %s" % (program, library))
                    owner = self.owner(found[library])
                    self.assertIn(owner, declared, "%s needs %s from %s, which Depends does "
                                  "not name: %s" % (program, library, owner, depends))

    def test_depends_names_the_programs_it_runs(self):
        # kelpy-offload archive runs rclone: no library link shows it.
        depends = self.field("Depends")
        declared = {alternative.split()[0] for item in depends.split(",")
                    for alternative in item.split("|")}
        self.assertIn("rclone", declared, depends)

    def owner(self, path):
        """The Debian package that holds a library, under either of the names
        that a merged /usr gives it."""
        real = os.path.realpath(path)
        candidates = [path, real]
        for name in (path, real):
            if name.startswith("/usr/"):
                candidates.append(name[len("/usr"):])
            else:
                candidates.append("/usr" + name)
        for candidate in candidates:
            result = run(["dpkg-query", "-S", candidate])
            if result.returncode == 0:
                return result.stdout.decode().split(":")[0]
        self.fail("no package holds " + path)

    def test_files_and_permissions(self):
        members = tar_members(self.deb, "--fsys-tarfile")
        files = {name for name, member in members.items() if not member.isdir()}
        expected = {"usr/bin/" + program for program in PROGRAMS}
        expected |= {"usr/share/man/man1/%s.1.gz" % program for program in PROGRAMS}
        expected |= {"usr/share/icons/hicolor/%dx%d/apps/%s.png" % (side, side, ICON_NAME)
                     for side in ICON_SIDES}
        expected |= {"usr/share/applications/%s.desktop" % self.app_id,
                     "usr/share/metainfo/%s.metainfo.xml" % self.app_id,
                     "usr/share/doc/%s/copyright" % self.name,
                     "usr/share/doc/%s/changelog.gz" % self.name}
        self.assertEqual(files, expected, "the package's files differ from the expected set")
        for name, member in members.items():
            with self.subTest(path=name):
                self.assertEqual((member.uname, member.gname), ("root", "root"))
                if member.isdir():
                    mode = FOLDER_MODE
                elif name.startswith("usr/bin/"):
                    mode = PROGRAM_MODE
                else:
                    mode = FILE_MODE
                self.assertEqual(member.mode & 0o7777, mode, "%s is %o" % (name, member.mode))

        # md5sums lists every file with its digest.
        with open(os.path.join(self.work, "control.md5sums"), "wb") as f:
            f.write(run(["dpkg-deb", "--info", self.deb, "md5sums"]).stdout)
        listed = {}
        with open(os.path.join(self.work, "control.md5sums"), encoding="utf-8") as f:
            for line in f:
                digest, path = line.split(None, 1)
                listed[path.strip()] = digest
        self.assertEqual(set(listed), files, "md5sums does not list every file once")
        for path, digest in listed.items():
            with open(os.path.join(self.root, path), "rb") as f:
                self.assertEqual(hashlib.md5(f.read()).hexdigest(), digest, path)

    # The metadata.

    def test_metainfo(self):
        path = self.packaged("share", "metainfo", self.app_id + ".metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic", path])
        self.assertEqual(result.returncode, 0, text(result))
        self.assertNotRegex(text(result), r"(?m)^[EW]: ", "appstreamcli warns")

        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), self.app_id)
        self.assertEqual(component.findtext("launchable[@type='desktop-id']"),
                         self.app_id + ".desktop", "it launches another desktop entry")
        self.assertTrue(os.path.isfile(self.packaged("share", "applications",
                                                     self.app_id + ".desktop")))
        self.assertTrue(component.findtext("developer_name"), "no developer's name")
        self.assertIsNotNone(component.find("content_rating"), "no content rating")
        for tag in ("summary", "description/p"):
            languages = {element.get(XML_LANG) for element in component.findall(tag)}
            self.assertEqual(languages, {None, ZH}, "%s is not in English and Chinese" % tag)
        binaries = {element.text for element in component.findall("provides/binary")}
        self.assertEqual(binaries, set(PROGRAMS))

        # The screenshot is the one in docs/.
        images = [element.text for element in component.findall("screenshots/screenshot/image")]
        self.assertTrue(images, "no screenshot")
        for image in images:
            shot = os.path.join(os.environ["KELPY_SOURCE_DIR"], "docs", image.rsplit("/", 1)[-1])
            self.assertTrue(os.path.isfile(shot), "the screenshot %s is not in docs/" % image)

        # One release per version, the same as the changelog's.
        releases = [element.get("version") for element in component.findall("releases/release")]
        changelog = changelog_versions(self.packaged("share", "doc", self.name, "changelog.gz"))
        self.assertEqual(releases, changelog, "the releases and the changelog's versions differ")
        self.assertEqual(changelog[0], self.version, "the changelog's latest is not this version")

    def test_desktop_entry(self):
        path = self.packaged("share", "applications", self.app_id + ".desktop")
        result = run(["desktop-file-validate", path])
        self.assertEqual(result.returncode, 0, text(result))
        self.assertEqual(text(result).strip(), "", "desktop-file-validate warns")
        with open(path, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertTrue(os.path.isfile(self.packaged("bin", entry["Exec"].split()[0])),
                        "Exec names no packaged program")
        self.assertEqual(entry["Icon"], ICON_NAME)

    def test_changelog_and_copyright(self):
        changelog = self.packaged("share", "doc", self.name, "changelog.gz")
        with open(changelog, "rb") as f:
            header = f.read(10)
        # gzip -n: no name and no time in the header, so builds give the same bytes.
        self.assertEqual(header[4:8], b"\0\0\0\0", "the changelog's header holds a time")
        result = run(["dpkg-parsechangelog", "-l", changelog, "-S", "Version"])
        self.assertEqual(result.returncode, 0, text(result))
        self.assertEqual(result.stdout.decode().strip(), self.version)
        with open(self.packaged("share", "doc", self.name, "copyright"), encoding="utf-8") as f:
            copyright_file = f.read()
        self.assertRegex(copyright_file, r"(?m)^Files: \*$")
        self.assertRegex(copyright_file, r"(?m)^Copyright: \S")
        self.assertRegex(copyright_file, r"(?m)^License: \S")

    # The programs, run from the unpacked root.

    def test_offload_runs(self):
        result = run([self.packaged("bin", "kelpy-offload"), "--version"])
        self.assertEqual(result.returncode, 0, text(result))
        self.assertEqual(result.stdout.decode().strip(), "kelpy-offload " + self.version)

    def start_window(self, language):
        """The packaged window on the offscreen platform, every peer at
        loopback, in the given language; what it showed, by key."""
        config = os.environ["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "KELPY"), exist_ok=True)
        with open(os.path.join(config, "KELPY", "KELPY-DownLoad.ini"), "w",
                  encoding="utf-8") as f:
            f.write("[camera]\naddress=127.0.0.1\nport=9\n"
                    "[control]\naddress=127.0.0.1\nport=9\n"
                    "[ground]\naddress=127.0.0.1\nport=9\n"
                    "[window]\nlanguage=%s\n" % language)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_LOGGING_RULES="qt.qpa.*=false",
                   LD_PRELOAD=os.environ["KELPY_WINDOW_CLOSER"])
        result = run([self.packaged("bin", "KELPY-DownLoad")], env=env)
        self.assertEqual(result.returncode, 0, "the window did not start and close:\n"
                         + text(result))
        said = [line for line in result.stderr.decode(errors="replace").splitlines()
                if line not in OFFSCREEN_NOTES]
        self.assertEqual(said, [], "the window wrote")
        shown = {}
        for line in result.stdout.decode().splitlines():
            key, _, value = line.partition("=")
            shown.setdefault(key, []).append(value)
        self.assertEqual(shown.get("title"), ["KELPY-DownLoad"], result.stdout.decode())
        self.assertEqual(shown.get("icon"), ["loaded"], "the window's icon did not load")
        return shown

    def test_window_starts_and_closes(self):
        english = self.start_window("en")
        buttons = dict(line.split("\t", 1) for line in english.get("button", []))
        self.assertIn("Link Device", buttons.values(), english)

        # Its buttons and menu entries are the page's commands.
        with gzip.open(self.packaged("share", "man", "man1", "KELPY-DownLoad.1.gz"), "rt",
                       encoding="utf-8") as f:
            tagged, _ = manpage.sections(f.read())
        for command in list(buttons.values()) + english.get("action", []):
            self.assertIn(command, tagged["COMMANDS"],
                          "KELPY-DownLoad(1) does not describe %s" % command)

        # In Chinese every button says its translation, from the program's own
        # resources.
        chinese = self.start_window("zh")
        translated = dict(line.split("\t", 1) for line in chinese.get("button", []))
        table = self.translations()
        for name, english_text in buttons.items():
            if english_text in table:
                self.assertEqual(translated.get(name), table[english_text],
                                 "the Chinese window shows %s for %s" % (translated.get(name),
                                                                         english_text))

    def translations(self):
        path = os.path.join(os.environ["KELPY_SOURCE_DIR"], "resources", "kelpy_chinese.ts")
        table = {}
        for message in ElementTree.parse(path).getroot().iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.text and not translation.get("type"):
                table[message.findtext("source")] = translation.text
        self.assertIn("Link Device", table, "no Chinese for Link Device")
        return table


if __name__ == "__main__":
    unittest.main()
