"""kelpy-offload archive against real rclone remotes on this machine: a
`local` remote for the fast rows and `rclone serve webdav` on loopback (no
hash: checked by reading back). The dive's local history is written here as
a download writes one; rclone's config is a temporary file of the test's."""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from test_offload import DEAD_PORT, REFERENCE, Camera, c4_id, recording, why_no_reference, xxh64_of

PROGRAM = os.environ["KELPY_OFFLOAD"]
RUN_S = 60
START_S = 20
GENERATION = "0001_dive1_2026-12-18_101530Z.mhl"
RCLONE = shutil.which("rclone")
WHY_NO_RCLONE = "rclone is not installed (Debian's rclone package; scripts/deps.sh installs it)"
SERVED = re.compile(r"http://127\.0\.0\.1:(\d+)/")


def write_history(folder, names):
    """A generation recording names (files directly in folder) as original,
    with their size, modification time and XXH64, and its chain."""
    ascmhl = os.path.join(folder, "ascmhl")
    os.makedirs(ascmhl, exist_ok=True)
    hashes = ""
    for name in names:
        path = os.path.join(folder, name)
        date = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(os.stat(path).st_mtime))
        hashes += ("<hash><path size=\"%d\" lastmodificationdate=\"%s\">%s</path>"
                   "<xxh64 action=\"original\" hashdate=\"%s\">%s</xxh64></hash>\n"
                   % (os.path.getsize(path), date, name, date, xxh64_of(path)))
    data = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v2.0\"><creatorinfo>"
            "<creationdate>2026-12-18T10:15:30Z</creationdate><hostname>h</hostname>"
            "<tool version=\"1\">t</tool></creatorinfo><processinfo><process>transfer"
            "</process></processinfo><hashes>\n%s</hashes></hashlist>\n" % hashes).encode()
    with open(os.path.join(ascmhl, GENERATION), "wb") as f:
        f.write(data)
    with open(os.path.join(ascmhl, "ascmhl_chain.xml"), "w", encoding="utf-8") as f:
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<ascmhldirectory xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\"><hashlist sequencenr=\"1\">"
                "<path>%s</path><c4>%s</c4></hashlist></ascmhldirectory>\n"
                % (GENERATION, c4_id(data)))


def snapshot(folder):
    """Every file below folder: relative path -> (bytes, modification time)."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = (f.read(), os.stat(path).st_mtime_ns)
    return found


class ArchiveCase(unittest.TestCase):
    remote_section = "[team]\ntype = local\n"

    def setUp(self):
        if RCLONE is None:
            self.skipTest(WHY_NO_RCLONE)
        home = os.environ.get("HOME", "")
        if not os.path.basename(home).startswith("kelpy-test."):
            raise RuntimeError("these tests run under tests/isolate.sh")
        self.base = tempfile.mkdtemp(prefix="archive.", dir=home)
        self.addCleanup(shutil.rmtree, self.base, True)
        self.folder = os.path.join(self.base, "downloads")
        self.dive = os.path.join(self.folder, "dive1")
        os.makedirs(self.dive)
        self.files = {"A.MP4": os.urandom(300000), "B.MP4": os.urandom(3000)}
        for name, data in self.files.items():
            with open(os.path.join(self.dive, name), "wb") as f:
                f.write(data)
        write_history(self.dive, sorted(self.files))
        self.remote_folder = os.path.join(self.base, "remote")
        os.makedirs(self.remote_folder)
        self.rclone_config = os.path.join(self.base, "rclone.conf")
        self.write_rclone_config(self.remote_section)
        self.config = self.write_config("team:" + self.remote_folder)

    def write_rclone_config(self, text):
        with open(self.rclone_config, "w", encoding="ascii") as f:
            f.write(text)

    def write_config(self, remote, more=""):
        path = os.path.join(self.base, "offload.ini")
        with open(path, "w", encoding="ascii") as f:
            f.write("[download]\nfolder=%s\n[archive]\nremote=%s\nrclone_config=%s\n%s"
                    % (self.folder, remote, self.rclone_config, more))
        return path

    def archive(self, *args):
        env = dict(os.environ, LANG="C.UTF-8")
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        return subprocess.run([PROGRAM, "--config", self.config, "archive"] + list(args),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUN_S, env=env)

    def archive_json(self):
        result = self.archive("--json")
        return result, json.loads(result.stdout)

    def results(self, document):
        return {entry["folder"] + "/" + entry["name"]: entry for entry in document["files"]}

    def remote_dive(self):
        return os.path.join(self.remote_folder, "dive1")


class LocalRemoteTest(ArchiveCase):
    def test_dive_archived_and_checked_there(self):
        config_before = open(self.rclone_config, "rb").read()
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 0, result.stderr)
        files = self.results(document)
        self.assertEqual(sorted(files), ["dive1/A.MP4", "dive1/B.MP4"])
        for name, data in self.files.items():
            entry = files["dive1/" + name]
            self.assertEqual(entry["result"], "checked", entry)
            # The local remote serves MD5: checked by it, not by reading back.
            self.assertEqual(entry["check"], "md5", entry)
            with open(os.path.join(self.remote_dive(), name), "rb") as f:
                self.assertEqual(f.read(), data, "the remote's copy of %s differs" % name)
        # The remote folder's own history records each file verified.
        ascmhl = os.path.join(self.remote_dive(), "ascmhl")
        generations = sorted(n for n in os.listdir(ascmhl) if n.endswith(".mhl"))
        self.assertTrue(generations, "the remote folder got no history")
        last = open(os.path.join(ascmhl, generations[-1]), encoding="utf-8").read()
        for name in self.files:
            self.assertRegex(last, r"<path[^>]*>%s</path>\s*<xxh64 action=\"verified\""
                             % re.escape(name))
        self.assertEqual(open(self.rclone_config, "rb").read(), config_before,
                         "the run wrote into rclone's config")

    def test_second_run_sends_nothing(self):
        first = self.archive()
        self.assertEqual(first.returncode, 0, first.stderr)
        before = snapshot(self.remote_folder)
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual({e["result"] for e in document["files"]}, {"alreadyChecked"},
                         document["files"])
        self.assertEqual(snapshot(self.remote_folder), before,
                         "the second run changed the remote (a file sent again, a generation)")

    def test_other_bytes_under_the_name_are_refused(self):
        os.makedirs(self.remote_dive())
        theirs = os.urandom(len(self.files["A.MP4"]))
        with open(os.path.join(self.remote_dive(), "A.MP4"), "wb") as f:
            f.write(theirs)
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 1, "a refused file must fail the run")
        files = self.results(document)
        self.assertEqual(files["dive1/A.MP4"]["result"], "refused")
        self.assertEqual(files["dive1/A.MP4"]["reason"], "remoteDiffers")
        self.assertIn("dive1/A.MP4: refused", result.stderr)
        self.assertEqual(files["dive1/B.MP4"]["result"], "checked")
        with open(os.path.join(self.remote_dive(), "A.MP4"), "rb") as f:
            self.assertEqual(f.read(), theirs, "the remote's own file was replaced")
        # A second run refuses it again: nothing recorded it as archived.
        again = self.archive()
        self.assertEqual(again.returncode, 1)
        self.assertIn("dive1/A.MP4: refused", again.stderr)

    def test_same_file_already_there_counts(self):
        os.makedirs(self.remote_dive())
        shutil.copyfile(os.path.join(self.dive, "A.MP4"), os.path.join(self.remote_dive(), "A.MP4"))
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.results(document)["dive1/A.MP4"]["result"], "alreadyThere")

    def test_only_the_verified_copy_is_sent(self):
        # Changed on the disk after it was recorded: same size, other bytes.
        path = os.path.join(self.dive, "B.MP4")
        stat = os.stat(path)
        with open(path, "wb") as f:
            f.write(os.urandom(stat.st_size))
        os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns))
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 1)
        entry = self.results(document)["dive1/B.MP4"]
        self.assertEqual((entry["result"], entry["reason"]), ("failed", "localChanged"))
        self.assertFalse(os.path.exists(os.path.join(self.remote_dive(), "B.MP4")),
                         "a copy that no longer matches its manifest was sent")

    def test_remote_history_verified_by_the_reference(self):
        why = why_no_reference()
        if why:
            self.skipTest(why)
        result = self.archive()
        self.assertEqual(result.returncode, 0, result.stderr)
        back = os.path.join(self.base, "back")
        copied = subprocess.run([RCLONE, "--config=" + self.rclone_config, "copy",
                                 "team:" + self.remote_dive(), back],
                                capture_output=True, text=True, timeout=RUN_S)
        self.assertEqual(copied.returncode, 0, copied.stderr)
        said = subprocess.run(["/usr/bin/python3", REFERENCE, "debug", "verify", back],
                              capture_output=True, text=True, timeout=RUN_S)
        self.assertEqual(said.returncode, 0, said.stdout + said.stderr)
        # And it finds a changed byte in the copy back.
        path = os.path.join(back, "B.MP4")
        data = bytearray(open(path, "rb").read())
        data[10] ^= 1
        with open(path, "wb") as f:
            f.write(data)
        said = subprocess.run(["/usr/bin/python3", REFERENCE, "debug", "verify", back],
                              capture_output=True, text=True, timeout=RUN_S)
        self.assertNotEqual(said.returncode, 0, "the reference missed a changed byte")

    def test_sigterm_ends_rclone_and_the_next_run_resumes(self):
        # A rate low enough that the signal comes while the first file is sent.
        with open(self.config, "a", encoding="ascii") as f:
            f.write("bwlimit=100k\n")
        env = dict(os.environ, LANG="C.UTF-8")
        run = subprocess.Popen([PROGRAM, "--config", self.config, "archive", "--json"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=env)
        try:
            copying = self.wait_for_copy(run.pid)
            self.assertIsNotNone(copying, "no rclone copyto was seen under kelpy-offload")
            run.send_signal(signal.SIGTERM)
            out, err = run.communicate(timeout=RUN_S)
        finally:
            if run.poll() is None:
                run.kill()
                run.communicate()
        self.assertEqual(run.returncode, 143, err)
        self.assertEqual(json.loads(out)["failure"]["signal"], "SIGTERM", out)
        self.assertFalse(os.path.exists("/proc/%d/cmdline" % copying)
                         and b"rclone" in open("/proc/%d/cmdline" % copying, "rb").read(),
                         "rclone's child outlived the stopped run")
        # Without the limit the next run sends what is not there and checks all.
        self.config = self.write_config("team:" + self.remote_folder)
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, data in self.files.items():
            with open(os.path.join(self.remote_dive(), name), "rb") as f:
                self.assertEqual(f.read(), data, "%s is not whole on the remote" % name)

    def wait_for_copy(self, parent):
        """The pid of an rclone copyto child of parent, once one runs."""
        deadline = time.monotonic() + START_S
        while time.monotonic() < deadline:
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    stat = open("/proc/%s/stat" % pid, "rb").read()
                    cmdline = open("/proc/%s/cmdline" % pid, "rb").read().split(b"\0")
                except OSError:
                    continue
                ppid = int(stat[stat.rindex(b")") + 2:].split()[1])
                if ppid == parent and b"copyto" in cmdline and b"--bwlimit=100k" in cmdline:
                    return int(pid)
            time.sleep(0.05)
        return None


class BwlimitTest(ArchiveCase):
    LIMIT = 1 << 20

    def test_rate_held(self):
        # A second dive of a few MiB: the whole run moves more than 3 s' worth.
        dive = os.path.join(self.folder, "dive2")
        os.makedirs(dive)
        with open(os.path.join(dive, "C.MP4"), "wb") as f:
            f.write(os.urandom(3 << 20))
        write_history(dive, ["C.MP4"])
        self.config = self.write_config("team:" + self.remote_folder, "bwlimit=1M\n")
        sent = sum(len(data) for data in self.files.values()) + (3 << 20)
        began = time.monotonic()
        result = self.archive()
        took = time.monotonic() - began
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreaterEqual(took, sent / self.LIMIT,
                                "%d bytes archived in %.2f s: faster than archive/bwlimit=1M"
                                % (sent, took))


class CountsForSafeTest(ArchiveCase):
    """archive/counts_for_safe: the card-wide questions count a recording as
    safe only once the remote's own history holds its copy as checked."""

    card = {"A0001.MP4": recording(3000, 1), "A0002.MP4": recording(5000, 2)}
    CARD_CHANGES = r"sdcommand|deletefile|deleteallfiles"
    RULE = "A recording is safe only once its copy on the archive is checked too"

    def setUp(self):
        super().setUp()
        self.camera = Camera(self.base, self.card)
        self.addCleanup(self.camera.stop)
        self.use(True, "team:" + self.remote_folder)

    def use(self, counts, remote):
        self.config = self.write_config(
            remote, "counts_for_safe=%s\n[camera]\naddress=127.0.0.1\nport=%d\n"
            "[control]\naddress=127.0.0.1\nport=%d\n[ground]\naddress=127.0.0.1\nport=%d\n"
            % ("true" if counts else "false", self.camera.port, DEAD_PORT, DEAD_PORT))

    def offload(self, *args):
        env = dict(os.environ, LANG="C.UTF-8")
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        return subprocess.run([PROGRAM, "--config", self.config] + list(args),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUN_S, env=env)

    def test_format_waits_for_the_archive(self):
        result = self.offload("download", "--all")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = self.offload("format", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertIn("2 of its 2 recordings are not safe yet: A0001.MP4, A0002.MP4. "
                      + self.RULE + ". Format anyway?", result.stderr)
        result = self.offload("list", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual({f["name"]: f["safe"] for f in document["recordings"]},
                         {name: False for name in self.card},
                         "safe before the copies on the archive were checked")
        self.assertEqual(document["notSafe"], len(self.card), document)
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])
        result = self.archive()
        self.assertEqual(result.returncode, 0, result.stderr)
        result = self.offload("format", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "The card has been formatted.")
        self.assertEqual(os.listdir(self.camera.card_dir), [])

    def test_copy_gone_from_the_archive_is_not_safe(self):
        self.assertEqual(self.offload("download", "--all").returncode, 0)
        self.assertEqual(self.archive().returncode, 0)
        # Gone from the remote after its check: the history alone is not enough.
        os.remove(os.path.join(self.remote_folder, "A0002.MP4"))
        result = self.offload("delete-all", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertIn("1 of its 2 recordings is not safe yet: A0002.MP4.", result.stderr)
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])

    def test_remote_that_cannot_be_read_holds_nothing(self):
        self.assertEqual(self.offload("download", "--all").returncode, 0)
        self.assertEqual(self.archive().returncode, 0)
        # A remote name the rclone config does not hold.
        self.use(True, "elsewhere:" + self.remote_folder)
        result = self.offload("format", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertIn(self.RULE + ", and the archive could not be read: elsewhere:", result.stderr)
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])

    def test_off_counts_the_folders_alone(self):
        self.use(False, "team:" + self.remote_folder)
        self.assertEqual(self.offload("download", "--all").returncode, 0)
        result = self.offload("format", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("archive", result.stdout + result.stderr)
        self.assertEqual(os.listdir(self.camera.card_dir), [])


class WebdavTest(ArchiveCase):
    def setUp(self):
        super().setUp()
        self.served = os.path.join(self.base, "served")
        os.makedirs(self.served)
        self.server = subprocess.Popen(
            [RCLONE, "--config=" + self.rclone_config, "serve", "webdav",
             "--addr", "127.0.0.1:0", self.served],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop_server)
        port = self.wait_for_port()
        self.write_rclone_config("[dav]\ntype = webdav\nurl = http://127.0.0.1:%d/\n"
                                 "vendor = other\n" % port)
        self.config = self.write_config("dav:dives")

    def stop_server(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=START_S)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.server.stderr.close()

    def wait_for_port(self):
        deadline = time.monotonic() + START_S
        said = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.server.stderr], [], [], 0.2)
            if ready:
                piece = os.read(self.server.stderr.fileno(), 4096)
                if not piece:
                    break
                said += piece
                found = SERVED.search(said.decode(errors="replace"))
                if found:
                    return int(found.group(1))
        self.fail("rclone serve webdav did not say its port: " + said.decode(errors="replace"))

    def test_dive_checked_by_reading_back(self):
        result, document = self.archive_json()
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, data in self.files.items():
            entry = self.results(document)["dive1/" + name]
            self.assertEqual((entry["result"], entry["check"]), ("checked", "readBack"), entry)
            with open(os.path.join(self.served, "dives", "dive1", name), "rb") as f:
                self.assertEqual(f.read(), data)
        self.assertTrue(os.path.exists(os.path.join(self.served, "dives", "dive1", "ascmhl",
                                                    "ascmhl_chain.xml")))
        again, document = self.archive_json()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual({e["result"] for e in document["files"]}, {"alreadyChecked"})


if __name__ == "__main__":
    unittest.main()
