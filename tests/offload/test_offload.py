"""kelpy-offload against the bench simulator's camera on loopback: its exit
statuses, its output for scripts and people, a cut tether and a resume, a
cancel by signal, the refusals without --yes or while a recording is not safe,
the download folder's lock and verify against a folder's manifest."""

import fcntl
import hashlib
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unicodedata
import unittest
from xml.sax.saxutils import escape

PROGRAM = os.environ["KELPY_OFFLOAD"]
SOURCE = os.environ["KELPY_SOURCE_DIR"]
SIMULATOR = os.path.join(SOURCE, "tools", "kelpy_bench_sim.py")

READY = re.compile(r"^READY control=\S+ ground=\S+ camera=(\d+)$")
START_S = 20
COMMAND_S = 10
RUN_S = 30
# A cancel ends the program within this time.
CANCEL_LIMIT_S = 1.0
# Slow enough that a recording of SLOW_BYTES takes seconds.
SLOW_RATE = "200k"
SLOW_BYTES = 1500000
# A resume asks again for this many of the part's last bytes.
RESUME_OVERLAP = 64 * 1024
# A port where nothing listens (the discard port, as tests/isolate.sh uses).
DEAD_PORT = 9


def recording(size, seed):
    return bytes((i * 31 + seed) & 0xFF for i in range(size))


class Camera:
    """The simulator's camera alone, serving card (name -> bytes)."""

    def __init__(self, base, card, extra=()):
        self.card_dir = os.path.join(base, "card")
        os.makedirs(self.card_dir)
        for name, data in card.items():
            with open(os.path.join(self.card_dir, name), "wb") as f:
                f.write(data)
        self.lines = []
        self.changed = threading.Condition()
        self.process = subprocess.Popen(
            [sys.executable, SIMULATOR, "--camera-port", "0", "--card", self.card_dir] +
            list(extra), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        index = self.wait_for(READY.match, START_S)
        if index is None:
            self.stop()
            raise RuntimeError("the bench simulator did not get ready:\n" + "\n".join(self.lines))
        self.port = int(READY.match(self.lines[index]).group(1))

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def wait_for(self, matches, timeout, start=0):
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for index in range(start, len(self.lines)):
                    if matches(self.lines[index]):
                        return index
                start = max(start, len(self.lines))
                left = deadline - time.monotonic()
                if left <= 0 or not self.reader.is_alive():
                    return None
                self.changed.wait(left)

    def command(self, text):
        with self.changed:
            start = len(self.lines)
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        answer = self.wait_for(lambda line: line == "ok: " + text or line.startswith("error:"),
                               COMMAND_S, start)
        if answer is None or not self.lines[answer].startswith("ok:"):
            raise RuntimeError("the simulator did not accept %r" % text)

    def requests(self, pattern, at_least=0):
        """The camera's request lines so far that match pattern; with
        at_least, once that many have come (or at COMMAND_S): the simulator
        logs a request after its reply, so a client may end before the line
        is there."""
        regex = re.compile(pattern)

        def matching():
            return [line for line in self.lines if line.startswith("camera: GET ") and
                    regex.search(line)]
        deadline = time.monotonic() + COMMAND_S
        with self.changed:
            while len(matching()) < at_least and self.reader.is_alive():
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.changed.wait(left)
            return matching()

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
            except (BrokenPipeError, OSError, ValueError):
                pass
            try:
                self.process.wait(COMMAND_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(COMMAND_S)
        self.process.stdout.close()


class OffloadCase(unittest.TestCase):
    card = {"A0001.MP4": recording(3000, 1), "A0002.MP4": recording(5000, 2),
            "A0003.MP4": recording(7000, 3)}
    simulator_args = ()

    def setUp(self):
        home = os.environ.get("HOME", "")
        if not os.path.basename(home).startswith("kelpy-test."):
            raise RuntimeError("these tests run under tests/isolate.sh")
        self.base = tempfile.mkdtemp(prefix="offload.", dir=home)
        self.addCleanup(shutil.rmtree, self.base, True)
        self.folder = os.path.join(self.base, "downloads")
        self.camera = Camera(self.base, self.card, self.simulator_args)
        self.addCleanup(self.camera.stop)
        self.config = self.write_config(self.camera.port)

    def write_config(self, camera_port, name="offload.ini", backup=None):
        path = os.path.join(self.base, name)
        with open(path, "w", encoding="ascii") as f:
            f.write("[camera]\naddress=127.0.0.1\nport=%d\n"
                    "[control]\naddress=127.0.0.1\nport=%d\n"
                    "[ground]\naddress=127.0.0.1\nport=%d\n"
                    "[download]\nfolder=%s\n" % (camera_port, DEAD_PORT, DEAD_PORT, self.folder))
            if backup is not None:
                f.write("backup=%s\n" % backup)
        return path

    def environment(self, **more):
        env = dict(os.environ)
        for name in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"):
            env.pop(name, None)
        env["LANG"] = "C.UTF-8"
        env.update(more)
        return env

    def run_offload(self, *args, config=None, env=None):
        return subprocess.run([PROGRAM, "--config", config or self.config] + list(args),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUN_S, env=env or self.environment())

    def start_offload(self, *args, stderr=subprocess.PIPE):
        return subprocess.Popen([PROGRAM, "--config", self.config] + list(args),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr,
                                text=True, env=self.environment())

    def stored(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def parts(self):
        parts = os.path.join(self.folder, ".partial")
        if not os.path.isdir(parts):
            return {}
        return {name: os.path.getsize(os.path.join(parts, name))
                for name in os.listdir(parts) if name.endswith(".part")}

    def wait_for_part(self, least, timeout=RUN_S):
        """The size of the first part file that holds at least least bytes."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for size in self.parts().values():
                if size >= least:
                    return size
            time.sleep(0.02)
        self.fail("no part file of %d bytes came (parts: %r)" % (least, self.parts()))

    def fetches(self, name="", at_least=0):
        return self.camera.requests(r"GET \S*/sd/DCIM/100PELAG/" + re.escape(name), at_least)


class StatusTest(OffloadCase):
    """Each exit status."""

    def test_everything_stored_is_0(self):
        result = self.run_offload("download", "--all")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, data in self.card.items():
            self.assertEqual(self.stored(name), data, name)
        # The window's Select All: the last listed first.
        order = [re.search(r"100PELAG/(\S+)", line).group(1) for line in self.fetches(at_least=3)]
        self.assertEqual(order, ["A0003.MP4", "A0002.MP4", "A0001.MP4"])
        # A line per file as it ends (the flushes overlap), then the summary.
        lines = result.stdout.splitlines()
        self.assertEqual(sorted(lines[:-1]), ["A0001.MP4: downloaded", "A0002.MP4: downloaded",
                                              "A0003.MP4: downloaded"])
        self.assertEqual(lines[-1], "Downloaded 3 of 3")
        # stderr is a pipe: no progress line at all.
        self.assertEqual(result.stderr, "")
        # Already there is stored too; nothing is fetched again.
        again = self.run_offload("download", "A0001.MP4", "A0003.MP4", "A0001.MP4")
        self.assertEqual(again.returncode, 0, again.stderr)
        lines = again.stdout.splitlines()
        self.assertEqual(sorted(lines[:-1]), ["A0001.MP4: already downloaded",
                                              "A0003.MP4: already downloaded"])
        self.assertEqual(lines[-1], "Downloaded 0 of 2 \u00b7 2 already downloaded")
        self.assertEqual(len(self.fetches(at_least=3)), 3)

    def test_a_changed_copy_is_said(self):
        self.assertEqual(self.run_offload("download", "A0002.MP4").returncode, 0)
        # One byte changed on the disk since it was recorded, its date kept.
        path = os.path.join(self.folder, "A0002.MP4")
        stat = os.stat(path)
        changed = bytearray(self.card["A0002.MP4"])
        changed[100] ^= 0x10
        with open(path, "r+b") as f:
            f.write(changed)
        os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns))
        result = self.run_offload("download", "A0002.MP4")
        # The good copy is stored, recorded and safe beside it: all stored.
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(len(self.fetches("A0002.MP4", 2)), 2)
        self.assertEqual(self.stored("A0002-1.MP4"), self.card["A0002.MP4"])
        self.assertEqual(self.stored("A0002.MP4"), bytes(changed))
        said = ("the copy under A0002.MP4 differs from its record (disk fault?); the good copy "
                "is now A0002-1.MP4")
        self.assertEqual(result.stdout.splitlines(), [
            "A0002.MP4: stored as A0002-1.MP4 \u00b7 " + said,
            "Downloaded 1 of 1 \u00b7 " + said])
        self.assertIn("A0002.MP4: " + said, result.stderr.splitlines())
        chinese = self.run_offload("download", "A0002.MP4",
                                   env=self.environment(LANG="zh_CN.UTF-8"))
        self.assertEqual(chinese.returncode, 0, chinese.stdout + chinese.stderr)
        # Recorded from the last batch on: only the changed copy's name is
        # passed over again, and said again.
        self.assertIn("A0002.MP4：A0002.MP4 下的副本与其记录不符（磁盘故障？）；"
                      "完好的副本现为 A0002-1.MP4", chinese.stderr.splitlines())
        self.assertEqual(len(self.fetches("A0002.MP4", 2)), 2)

    def test_a_failed_file_is_1(self):
        self.camera.command("recording-fault A0002.MP4 short-length")
        result = self.run_offload("download", "--all")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        # One line per file as each ends (a failure may end before the file
        # before it is flushed), then the summary.
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 4, lines)
        self.assertIn("A0001.MP4: downloaded", lines[:3])
        self.assertIn("A0003.MP4: downloaded", lines[:3])
        self.assertRegex([line for line in lines[:3] if line.startswith("A0002")][0],
                         r"^A0002\.MP4: failed: the camera's sizes for this recording disagree")
        self.assertRegex(lines[3], r"^Downloaded 2 of 3 \u00b7 1 failed: A0002\.MP4 \(")
        self.assertIsNone(self.stored("A0002.MP4"))

    def test_usage_errors_are_2(self):
        for args in (["fetch"], ["list", "--bogus"], ["download"], ["download", "--all", "X"],
                     ["download", "NOT_THERE.MP4"], ["format", "--json=yes"], ["download", "--to",
                                                                           "relative/dir",
                                                                           "--all"], [],
                     ["list", "--force"], ["delete", "A0001.MP4", "--yes", "--force"]):
            with self.subTest(args=args):
                result = self.run_offload(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("Usage:", result.stderr)
                self.assertEqual(result.stdout, "")
        # The option named is the one out of place, not another one given.
        for args, option in ((["download", "--all", "--yes"], "--yes"),
                             (["delete", "A0001.MP4", "--yes", "--force"], "--force"),
                             (["list", "--json", "--all"], "--all")):
            with self.subTest(args=args):
                result = self.run_offload(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertEqual(result.stderr.splitlines()[0],
                                 "kelpy-offload: unknown option: " + option, result.stderr)
        # A name not on the card starts nothing, not even the names that are.
        result = self.run_offload("download", "A0001.MP4", "NOT_THERE.MP4")
        self.assertEqual(result.returncode, 2)
        self.assertIn("not on the card: NOT_THERE.MP4", result.stderr)
        self.assertEqual(self.fetches(), [])

    def test_each_command_takes_the_options_its_usage_line_names(self):
        usage = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True,
                               timeout=RUN_S, env=self.environment()).stdout
        commands = usage.split("Commands:\n", 1)[1].split("\n\n", 1)[0].splitlines()
        self.assertTrue(commands, usage)
        # A settings file that is not there: nothing runs, whatever the words.
        missing = os.path.join(self.base, "missing.ini")
        for line in commands:
            # The synopsis and the description stand apart by two spaces or more.
            words = line.strip().split("  ")[0].split()
            for option in re.findall(r"--[a-z-]+(?: [A-Z]+)?", " ".join(words[1:])):
                with self.subTest(command=words[0], option=option):
                    args = [words[0]] + option.split()[:1] + (["/tmp"] if " " in option else [])
                    result = self.run_offload(*args, config=missing)
                    self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                    self.assertNotIn("unknown option", result.stderr.splitlines()[0],
                                     "%s does not take %s, which its usage line names"
                                     % (words[0], option))

    def test_help_and_version_are_0(self):
        for flag, text in (("--help", "Usage:"), ("--version", "kelpy-offload ")):
            result = subprocess.run([PROGRAM, flag], capture_output=True, text=True,
                                    timeout=RUN_S, env=self.environment())
            self.assertEqual(result.returncode, 0)
            self.assertTrue(result.stdout.startswith(text), result.stdout)

    def test_no_answer_is_3(self):
        silent = self.write_config(DEAD_PORT, "dead.ini")
        for args in (["list"], ["download", "--all"], ["format", "--yes"],
                     ["format", "--yes", "--force"]):
            with self.subTest(args=args):
                result = self.run_offload(*args, config=silent)
                self.assertEqual(result.returncode, 3, result.stdout + result.stderr)
                self.assertIn("the camera", result.stderr)

    def test_error_answer_is_1_as_the_window_says_it(self):
        self.camera.command("camera-fault 404")
        result = self.run_offload("list")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.strip(),
                         "The card was not read: the camera answered with HTTP status 404.")


class ListTest(OffloadCase):

    def test_json_for_scripts(self):
        self.assertEqual(self.run_offload("download", "A0002.MP4").returncode, 0)
        result = self.run_offload("list", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual(document["counted"], 3)
        self.assertEqual(document["folder"], self.folder + "/")
        rows = {r["name"]: r for r in document["recordings"]}
        self.assertEqual(sorted(rows), sorted(self.card))
        for name, data in self.card.items():
            self.assertEqual(rows[name]["size"], len(data))
            self.assertEqual(rows[name]["downloaded"], name == "A0002.MP4", name)
            self.assertRegex(rows[name]["date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")

    def test_table(self):
        self.assertEqual(self.run_offload("download", "A0003.MP4").returncode, 0)
        result = self.run_offload("list")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["Name", "Date", "Size", "Duration", "Downloaded"])
        self.assertEqual([line.split()[0] for line in lines[1:]],
                         ["A0001.MP4", "A0002.MP4", "A0003.MP4"])
        self.assertEqual([line.split()[-1] for line in lines[1:]], ["no", "no", "yes"])

    def test_chinese_environment(self):
        result = self.run_offload("download", "A0001.MP4",
                                  env=self.environment(LANG="zh_CN.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], "A0001.MP4：已下载")

    def test_json_says_safe_copies(self):
        # A002 in both folders, A0001 in the download folder alone (the
        # backup set after it was fetched), A0003 nowhere.
        backup = os.path.join(self.base, "usb")
        os.makedirs(backup)
        self.assertEqual(self.run_offload("download", "A0001.MP4").returncode, 0)
        with_backup = self.write_config(self.camera.port, "backup.ini", backup)
        result = self.run_offload("download", "A0002.MP4", config=with_backup)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = self.run_offload("list", "--json", config=with_backup)
        self.assertEqual(result.returncode, 0, result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual(document["folders"], [self.folder + "/", backup + "/"])
        rows = {r["name"]: r for r in document["recordings"]}
        self.assertTrue(rows["A0002.MP4"]["safe"])
        self.assertEqual(rows["A0002.MP4"]["folders"], [
            {"folder": self.folder + "/", "file": "A0002.MP4",
             "xxh64": xxh64_of(os.path.join(self.folder, "A0002.MP4"))},
            {"folder": backup + "/", "file": "A0002.MP4",
             "xxh64": xxh64_of(os.path.join(backup, "A0002.MP4"))}])
        # Downloaded, verified where it is, and still not safe.
        self.assertTrue(rows["A0001.MP4"]["downloaded"])
        self.assertFalse(rows["A0001.MP4"]["safe"])
        self.assertEqual([c["folder"] for c in rows["A0001.MP4"]["folders"]], [self.folder + "/"])
        self.assertEqual((rows["A0003.MP4"]["safe"], rows["A0003.MP4"]["folders"]), (False, []))
        self.assertEqual(document["notSafe"], 2)
        # A copy changed on the disk is no verified copy.
        with open(os.path.join(backup, "A0002.MP4"), "ab") as f:
            f.write(b"x")
        rows = {r["name"]: r for r in json.loads(
            self.run_offload("list", "--json", config=with_backup).stdout)["recordings"]}
        self.assertFalse(rows["A0002.MP4"]["safe"])
        self.assertEqual([c["folder"] for c in rows["A0002.MP4"]["folders"]], [self.folder + "/"])


def display_width(text):
    """The columns a terminal gives text: two for a wide character."""
    return sum(0 if unicodedata.combining(c) else
               2 if unicodedata.east_asian_width(c) in ("W", "F") else 1 for c in text)


class ChineseTableTest(OffloadCase):
    """The list table lines up on a terminal in Chinese: its heads and a
    recording's name take two columns per character."""

    card = {"A0001.MP4": recording(3000, 1), "\u6f5c\u6c3402.MP4": recording(5000, 2),
            "LONGER_NAME_0003.MP4": recording(7000, 3)}

    def column_starts(self, line, cells):
        """The display column where each of cells starts in line, in order."""
        starts = []
        at = 0
        for cell in cells:
            at = line.index(cell, at)
            starts.append(display_width(line[:at]))
            at += len(cell)
        return starts

    def test_columns_line_up_by_display_width(self):
        self.assertEqual(self.run_offload("download", "A0001.MP4").returncode, 0)
        chinese = self.environment(LANG="zh_CN.UTF-8")
        result = self.run_offload("list", env=chinese)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {r["name"]: r for r in json.loads(self.run_offload("list", "--json").stdout)[
            "recordings"]}
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 1 + len(self.card), result.stdout)
        heads = ["\u540d\u79f0", "\u65e5\u671f", "\u5927\u5c0f", "\u65f6\u957f",
                 "\u5df2\u4e0b\u8f7d"]
        expected = self.column_starts(lines[0], heads)
        for line in lines[1:]:
            name = line.split()[0]
            self.assertIn(name, rows, line)
            # The date cell's day, the size, the duration, the mark.
            cells = [name, rows[name]["date"][:10], line.split()[-3], line.split()[-2],
                     line.split()[-1]]
            self.assertEqual(self.column_starts(line, cells), expected,
                             "misaligned by display width:\n" + result.stdout)
        marks = {line.split()[0]: line.split()[-1] for line in lines[1:]}
        self.assertEqual(marks, {"A0001.MP4": "\u662f", "\u6f5c\u6c3402.MP4": "\u5426",
                                 "LONGER_NAME_0003.MP4": "\u5426"})


class InterruptTest(OffloadCase):
    """A cut tether, a resume, and a cancel by signal, on recordings large
    enough to take seconds through a slow tether."""

    card = {"B0001.MP4": recording(SLOW_BYTES, 4), "B0002.MP4": recording(SLOW_BYTES, 5)}

    def cancel_mid_file(self, number, before=None, more=()):
        """Starts a download of both, stops it by signal number mid-file;
        the result and how long the program took to end."""
        self.camera.command("tether rate " + SLOW_RATE)
        program = self.start_offload("download", "--all", *more)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        self.wait_for_part(SLOW_BYTES // 10)
        if before:
            before()
        sent = time.monotonic()
        program.send_signal(number)
        try:
            out, err = program.communicate(timeout=RUN_S)
        except subprocess.TimeoutExpired:
            program.kill()
            out, err = program.communicate()
        return program.returncode, out, err, time.monotonic() - sent

    def test_sigint_cancels(self):
        status, out, err, took = self.cancel_mid_file(signal.SIGINT)
        # A shell's status for Ctrl-C, so that a script's loop stops too.
        self.assertEqual(status, 130, out + err)
        self.assertLess(took, CANCEL_LIMIT_S, "the program took %.2f s to end" % took)
        self.assertEqual(out.splitlines()[:2], ["B0002.MP4: cancelled", "B0001.MP4: not started"])
        self.assertIn("cancelled: 2 not downloaded", out.splitlines()[-1])
        # The part stays for a resume, and the next file never started.
        self.assertEqual(len(self.parts()), 1, self.parts())
        self.assertEqual(self.fetches("B0001.MP4"), [])
        self.assertIsNone(self.stored("B0002.MP4"))

    def test_sigint_with_json(self):
        status, out, err, took = self.cancel_mid_file(signal.SIGINT, more=("--json",))
        self.assertEqual(status, 130, out + err)
        document = json.loads(out)
        self.assertEqual(document["status"], 130)
        self.assertEqual((document["failure"]["reason"], document["failure"]["signal"]),
                         ("stopped", "SIGINT"))
        self.assertTrue(document["cancelled"])
        self.assertEqual([(f["name"], f["result"], f["stored"]) for f in document["files"]],
                         [("B0002.MP4", "cancelled", False), ("B0001.MP4", "notStarted", False)])

    def test_cut_tether_then_the_rest(self):
        # The cable is pulled mid-file; the user gives up with SIGTERM.
        status, out, err, took = self.cancel_mid_file(
            signal.SIGTERM, lambda: self.camera.command("tether cut"))
        self.assertEqual(status, 143, out + err)
        self.assertLess(took, CANCEL_LIMIT_S, "the program took %.2f s to end" % took)
        kept = list(self.parts().values())
        self.assertEqual(len(kept), 1)
        self.camera.command("tether restore")
        self.camera.command("tether rate off")
        result = self.run_offload("download", "B0002.MP4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(self.stored("B0002.MP4"), self.card["B0002.MP4"])
        # The second run asked for what was missing and no more.
        last = self.fetches("B0002.MP4", 2)[-1]
        match = re.search(r"-> (\d+) (\d+)$", last)
        self.assertIsNotNone(match, last)
        self.assertEqual(match.group(1), "206", last)
        # The rest, and the part's end again (64 KiB) to show it still is
        # the camera's.
        self.assertEqual(int(match.group(2)),
                         SLOW_BYTES - kept[0] + min(kept[0], RESUME_OVERLAP), last)

    def test_progress_line_on_a_terminal(self):
        self.camera.command("tether rate 2M")
        leader, follower = pty.openpty()
        started = time.monotonic()
        program = self.start_offload("download", "B0001.MP4", stderr=follower)
        os.close(follower)
        seen = b""
        while True:
            ready, _, _ = select.select([leader], [], [], RUN_S)
            if not ready:
                break
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.close(leader)
        out, _ = program.communicate(timeout=RUN_S)
        took = time.monotonic() - started
        self.assertEqual(program.returncode, 0, out)
        text = seen.decode("utf-8", "replace")
        self.assertIn("\r", text)
        self.assertRegex(text, r"B0001\.MP4 \u00b7 file 1 of 1 \u00b7 [\d.]+ \w?B of 1\.4 MB")
        # Redrawn in place: never a new line on the terminal.
        self.assertNotIn("\n", text)
        # At most four redraws a second, and the line emptied at the end.
        redraws = len(re.findall(r"\r[^\r\x1b]+\x1b\[K", text))
        self.assertGreater(redraws, 0)
        self.assertLessEqual(redraws, 4 * took + 2, "%d redraws in %.2f s" % (redraws, took))
        self.assertTrue(text.endswith("\r\x1b[K"), repr(text[-40:]))
        self.assertEqual(out.splitlines()[0], "B0001.MP4: downloaded")

    def test_progress_line_fits_a_narrow_terminal_in_chinese(self):
        # Cut by columns: a line of Chinese cut by characters takes twice the
        # width and wraps, and each redraw then starts a line lower.
        columns = 30
        self.camera.command("tether rate 2M")
        leader, follower = pty.openpty()
        fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        program = subprocess.Popen([PROGRAM, "--config", self.config, "download", "B0001.MP4"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=follower, text=True,
                                   env=self.environment(LANG="zh_CN.UTF-8"))
        os.close(follower)
        seen = b""
        while True:
            ready, _, _ = select.select([leader], [], [], RUN_S)
            if not ready:
                break
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.close(leader)
        out, _ = program.communicate(timeout=RUN_S)
        self.assertEqual(program.returncode, 0, out)
        redraws = re.findall(r"\r([^\r\x1b]+)\x1b\[K", seen.decode("utf-8", "replace"))
        self.assertTrue(redraws, repr(seen[-200:]))
        self.assertTrue(any(display_width(line) > len(line) for line in redraws),
                        "no wide character was drawn: %r" % redraws[:3])
        for line in redraws:
            self.assertLessEqual(display_width(line), columns - 1, line)
        self.assertTrue(any(display_width(line) >= columns - 2 for line in redraws),
                        "the lines were cut shorter than the terminal: %r" % redraws[:3])


    def test_a_cut_tether_is_waited_for_on_the_terminal(self):
        # The cable is pulled mid-file and put back: the progress line says
        # the program waits, and the download ends by itself, whole.
        self.camera.command("tether rate " + SLOW_RATE)
        leader, follower = pty.openpty()
        program = self.start_offload("download", "B0001.MP4", stderr=follower)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        os.close(follower)
        seen = bytearray()
        grew = threading.Condition()

        def read():
            while True:
                try:
                    chunk = os.read(leader, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                with grew:
                    seen.extend(chunk)
                    grew.notify_all()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        self.wait_for_part(SLOW_BYTES // 10)
        self.camera.command("tether cut")
        with grew:
            waited = grew.wait_for(lambda: b"Waiting for the camera" in seen, RUN_S)
        self.camera.command("tether restore")
        self.camera.command("tether rate off")
        out, _ = program.communicate(timeout=RUN_S)
        reader.join(RUN_S)
        os.close(leader)
        text = seen.decode("utf-8", "replace")
        self.assertTrue(waited, "the progress line never said it waits: %r" % text[-200:])
        self.assertRegex(text, r"Waiting for the camera\u2026 \(no data for \d+ s\) \u00b7 "
                               r"B0001\.MP4 \u00b7 file 1 of 1")
        self.assertEqual(program.returncode, 0, out)
        self.assertEqual(out.splitlines()[0], "B0001.MP4: downloaded")
        self.assertEqual(self.stored("B0001.MP4"), self.card["B0001.MP4"])


class CardChangeTest(OffloadCase):
    """Delete, delete all and format: refused without --yes, and delete all and
    format also while a recording is not safe, unless --force; done otherwise."""

    CARD_CHANGES = r"sdcommand|deletefile|deleteallfiles"

    def test_refused_without_yes_sends_nothing(self):
        for args, question in ((["format"], "Format anyway?"),
                               (["delete-all"], "Delete all files anyway?"),
                               (["delete", "A0001.MP4", "A0002.MP4"],
                                "Delete these 2 recordings from the card?")):
            with self.subTest(args=args):
                result = self.run_offload(*args)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(question, result.stderr)
                self.assertIn("--yes", result.stderr)
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])
        self.assertEqual(sorted(os.listdir(self.camera.card_dir)), sorted(self.card))

    def test_question_counts_what_is_not_safe(self):
        self.assertEqual(self.run_offload("download", "A0001.MP4").returncode, 0)
        result = self.run_offload("format")
        self.assertIn("2 of its 3 recordings are not safe yet: A0002.MP4, A0003.MP4. "
                      "Format anyway?", result.stderr)

    def test_refused_while_not_safe_unless_forced(self):
        self.assertEqual(self.run_offload("download", "A0001.MP4").returncode, 0)
        for command, question in (("format", "Format anyway?"),
                                  ("delete-all", "Delete all files anyway?")):
            with self.subTest(command=command):
                result = self.run_offload(command, "--yes")
                self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(lines, [
                    "2 of its 3 recordings are not safe yet: A0002.MP4, A0003.MP4. " + question,
                    "Nothing was sent to the camera: a recording is not safe yet; add --force "
                    "to go ahead anyway."], result.stderr)
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])
        self.assertEqual(sorted(os.listdir(self.camera.card_dir)), sorted(self.card))
        result = self.run_offload("delete-all", "--yes", "--force")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "All files on the card have been deleted.")
        self.assertEqual(os.listdir(self.camera.card_dir), [])

    def test_recording_added_after_the_download_is_counted(self):
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        with open(os.path.join(self.camera.card_dir, "A0004.MP4"), "wb") as f:
            f.write(recording(4000, 4))
        result = self.run_offload("format", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertIn("1 of its 4 recordings is not safe yet: A0004.MP4. Format anyway?",
                      result.stderr)
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])
        self.assertIn("A0004.MP4", os.listdir(self.camera.card_dir))

    def test_done_with_yes(self):
        result = self.run_offload("delete", "A0002.MP4", "--yes")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "Deleted 1 recording.")
        self.assertEqual(sorted(os.listdir(self.camera.card_dir)), ["A0001.MP4", "A0003.MP4"])
        # Every recording left is safe: the card is read, then formatted.
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        result = self.run_offload("format", "--yes")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "The card has been formatted.")
        self.assertEqual(os.listdir(self.camera.card_dir), [])

    def test_not_done_is_1(self):
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        self.camera.command("camera-fault success-500")
        result = self.run_offload("delete-all", "--yes")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("The files on the card were not deleted", result.stderr)
        self.assertEqual(sorted(os.listdir(self.camera.card_dir)), sorted(self.card))

    def test_answer_that_is_not_the_success_reply_is_1_and_said(self):
        """The camera answered: a reply that cannot be read, or one that only
        begins like the success reply, is no silence (3) but a card change
        that failed (1), and is said as what it is."""
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        for fault, command, said in (
                ("success-huge-chunk", "delete-all",
                 "The files on the card were not deleted: the camera's reply could not be read "
                 "(a chunk size that cannot be read)."),
                ("success-huge-chunk", "format",
                 "The card was not formatted: the camera's reply could not be read (a chunk size "
                 "that cannot be read)."),
                ("success-nul", "format",
                 'The card was not formatted: the camera answered '
                 '"Success\\r\\n\\0 and then some more text\\r\\n", which is not the success '
                 'reply.')):
            with self.subTest(fault=fault, command=command):
                self.camera.command("camera-fault " + fault)
                result = self.run_offload(command, "--yes")
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.strip(), said)
                self.assertEqual(sorted(os.listdir(self.camera.card_dir)), sorted(self.card))


class LeftOutCase(OffloadCase):
    """A card whose camera gives more than the rows can show: delete-all and
    format count it as not safe, and list --json says the same figures."""

    card = {"GOOD.MP4": recording(3000, 9)}
    CARD_CHANGES = r"sdcommand|deleteallfiles"
    # What the questions say before their last words; set by each case.
    state = ""
    figures = {}
    left_out = {}

    def setUp(self):
        super().setUp()
        result = self.run_offload("download", "GOOD.MP4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def check_refused_unless_forced(self):
        for command, question in (("format", "Format anyway?"),
                                  ("delete-all", "Delete all files anyway?")):
            with self.subTest(command=command):
                result = self.run_offload(command, "--yes")
                self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.splitlines(), [
                    self.state + " " + question,
                    "Nothing was sent to the camera: a recording is not safe yet; add --force "
                    "to go ahead anyway."])
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])
        self.assertEqual(os.listdir(self.camera.card_dir), ["GOOD.MP4"])
        result = self.run_offload("format", "--yes", "--force")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(len(self.camera.requests(r"sdcommand", 1)), 1)
        self.assertEqual(os.listdir(self.camera.card_dir), [])

    def check_json(self):
        result = self.run_offload("list", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual([r["name"] for r in document["recordings"]], ["GOOD.MP4"])
        self.assertTrue(document["recordings"][0]["downloaded"])
        for key, value in self.figures.items():
            self.assertEqual(document[key], value, key)
        reasons = {"notText": 0, "tooLong": 0, "controlCharacter": 0, "notAFileName": 0,
                   "pastCapacity": 0, "notInList": 0}
        reasons.update(self.left_out)
        self.assertEqual(document["leftOut"], reasons)
        # The rows leave them out: stderr says why.
        self.assertEqual(result.stderr.strip(), self.state.split(". ", 1)[1])


class RefusedNamesTest(LeftOutCase):
    simulator_args = ("--list-name", "L" * 256, "--list-name", "x%0Ay.MP4", "--list-name", "..",
                      "--list-name", "a%2Fb.MP4")
    state = ("4 of its 5 recordings are not safe yet. 1 recording cannot be downloaded: its name "
             "is longer than 255 bytes. 1 recording cannot be downloaded: its name holds a "
             "control character. 2 recordings cannot be downloaded: their names cannot be "
             "stored here.")
    figures = {"counted": 5, "listed": 5, "notListed": 4, "notSafe": 4}
    left_out = {"tooLong": 1, "controlCharacter": 1, "notAFileName": 2}

    def test_refused_unless_forced(self):
        self.check_refused_unless_forced()

    def test_json(self):
        self.check_json()


class CountAboveListTest(LeftOutCase):
    simulator_args = ("--count-extra", "2")
    state = ("2 of its 3 recordings are not safe yet. 2 recordings are not listed: the camera "
             "counts 3 recordings and lists 1.")
    figures = {"counted": 3, "listed": 1, "notListed": 2, "notSafe": 2}
    left_out = {"notInList": 2}

    def test_refused_unless_forced(self):
        self.check_refused_unless_forced()

    def test_json(self):
        self.check_json()

    def test_delete_all_forced_goes_ahead(self):
        result = self.run_offload("delete-all", "--yes", "--force")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(len(self.camera.requests(r"deleteallfiles", 1)), 1)
        self.assertEqual(os.listdir(self.camera.card_dir), [])


class FolderLockTest(OffloadCase):
    """One writer per download folder."""

    def test_held_folder_starts_nothing(self):
        parts = os.path.join(self.folder, ".partial")
        os.makedirs(parts)
        # Another program's batch holds the parts' folder itself.
        holder = os.open(parts, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
            result = self.run_offload("download", "--all")
        finally:
            os.close(holder)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        # The folder held is named, as the settings take it.
        shown = "~/" + os.path.relpath(self.folder, os.environ["HOME"])
        self.assertEqual(result.stderr.strip(),
                         "another copy of the program is downloading into " + shown)
        self.assertEqual(self.fetches(), [])
        # Once the holder is gone the folder is free again.
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)


class BackupFolderTest(OffloadCase):
    """The backup folder as the file system has it: one that is not there is
    never made and gets no copy, the download folder by another name is one
    folder, two folders on one disk are one copy; each said on stderr."""

    ABSENT = "The backup folder is not there: %s (is the drive plugged in?)"
    SAME = "There is one copy: the backup folder is the download folder (%s)."
    ONE_DISK = ("The backup folder %s is on the download folder's disk: 2 copies on one disk "
                "count as one.")
    ALL_SAFE = "All 3 recordings are safe: %s. Format the card?"
    ALONE = "verified in the download folder"

    def offload_with(self, backup, *args):
        config = self.write_config(self.camera.port, "backup.ini", backup)
        return self.run_offload(*args, config=config)

    def test_absent_backup_is_never_made(self):
        # A drive not plugged in: its mount point is there, empty.
        mount_point = os.path.join(self.base, "media", "usb")
        os.makedirs(mount_point)
        backup = os.path.join(mount_point, "dives")
        result = self.offload_with(backup, "download", "--all")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(self.ABSENT % backup, result.stderr.splitlines())
        for name, data in self.card.items():
            self.assertEqual(self.stored(name), data, name)
        self.assertEqual(os.listdir(mount_point), [], "something was made on the computer's disk")
        # The backup asked for has no copy: nothing is safe, and a format
        # without --force is refused.
        result = self.offload_with(backup, "format")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(lines[0], self.ABSENT % backup, result.stderr)
        self.assertNotIn(self.ALL_SAFE % self.ALONE, lines)
        self.assertTrue(any(line.startswith("3 of its 3 recordings are not safe yet")
                            for line in lines), result.stderr)
        result = self.offload_with(backup, "format", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertEqual(self.camera.requests(r"-format"), [], "the card was formatted")
        self.assertFalse(os.path.exists(backup), "the backup folder was made")

    def test_the_download_folder_twice(self):
        os.makedirs(self.folder)
        link = os.path.join(self.base, "alias")
        os.symlink(self.folder, link)
        # The settings take a folder cleaned: those spellings name the folder itself.
        for backup, said in ((link, link), (self.folder + "/", self.folder),
                             (self.folder.replace("/downloads", "//downloads"), self.folder),
                             (self.folder.replace("/downloads", "/./downloads"), self.folder)):
            with self.subTest(backup=backup):
                result = self.offload_with(backup, "download", "A0001.MP4")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(self.SAME % said, result.stderr.splitlines())
                self.assertNotIn("another copy of the program", result.stderr)
                self.assertEqual(self.stored("A0001.MP4"), self.card["A0001.MP4"])
        self.assertEqual(self.offload_with(link, "download", "--all").returncode, 0)
        result = self.offload_with(link, "format")
        lines = result.stderr.splitlines()
        self.assertEqual(lines[0], self.SAME % link, result.stderr)
        self.assertIn(self.ALL_SAFE % self.ALONE, lines)
        self.assertEqual(sorted(os.listdir(self.folder)),
                         [".partial", "A0001.MP4", "A0002.MP4", "A0003.MP4", "ascmhl"])

    def test_backup_set_after_the_download(self):
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        backup = os.path.join(self.base, "usb")
        os.makedirs(backup)
        # The document says the same as the lines: fetched for the backup.
        second = os.path.join(self.base, "usb2")
        os.makedirs(second)
        result = self.offload_with(second, "download", "--all", "--json")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for entry in json.loads(result.stdout)["files"]:
            self.assertEqual(entry["result"], "copiedToBackup", entry)
            self.assertEqual([place["copy"] for place in entry["folders"]],
                             ["recorded", "stored"], entry)
        self.assertEqual(len(self.fetches(at_least=6)), 6)
        result = self.offload_with(backup, "download", "--all")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Every file fetched again, for the backup.
        self.assertEqual(len(self.fetches(at_least=9)), 9)
        for name, data in self.card.items():
            with open(os.path.join(backup, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        lines = result.stdout.splitlines()
        self.assertEqual(sorted(lines[:-1]), [
            name + ": copied to the backup folder; the download folder had it"
            for name in sorted(self.card)])
        self.assertEqual(lines[-1], "Downloaded 0 of 3 \u00b7 3 copied to the backup folder")
        self.assertNotIn("already", result.stdout)
        # Both hold them now: nothing is fetched, and that is already downloaded.
        result = self.offload_with(backup, "download", "--all")
        self.assertEqual(result.stdout.splitlines()[-1],
                         "Downloaded 0 of 3 \u00b7 3 already downloaded")
        self.assertEqual(len(self.fetches(at_least=9)), 9)

    def test_backup_on_the_download_folders_disk(self):
        backup = os.path.join(self.base, "usb")
        os.makedirs(backup)
        result = self.offload_with(backup, "download", "--all")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(self.ONE_DISK % backup, result.stderr.splitlines())
        for name, data in self.card.items():
            with open(os.path.join(backup, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        result = self.offload_with(backup, "format")
        self.assertIn(self.ALL_SAFE % "verified in the download folder and its backup "
                      "(2 copies on one disk count as one)", result.stderr.splitlines())
        self.assertNotIn("2 folders", result.stderr)

    def test_backup_on_another_disk(self):
        shm = "/dev/shm"
        if (not os.path.isdir(shm) or not os.access(shm, os.W_OK) or
                os.stat(shm).st_dev == os.stat(self.base).st_dev):
            self.skipTest("no folder on another device than the test's (/dev/shm)")
        backup = tempfile.mkdtemp(prefix="kelpy-", dir=shm)
        self.addCleanup(shutil.rmtree, backup, True)
        self.assertEqual(self.offload_with(backup, "download", "--all").returncode, 0)
        result = self.offload_with(backup, "format")
        self.assertIn(self.ALL_SAFE % "verified in 2 folders", result.stderr.splitlines())
        self.assertNotIn("disk", result.stderr)

    def test_several_backups_each_said(self):
        # Two folders on the download folder's disk, one not there, one set
        # twice: each has its entry, the copies go to the two that are there.
        first = os.path.join(self.base, "usb")
        second = os.path.join(self.base, "disk")
        gone = os.path.join(self.base, "media", "usb", "dives")
        os.makedirs(first)
        os.makedirs(second)
        listed = ", ".join([first, second, gone, first + "/"])
        result = self.offload_with(listed, "download", "--all", "--json")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual(document["folders"], [self.folder.rstrip("/") + "/", first + "/",
                                               second + "/"])
        states = [(b["folder"], b["state"], b["like"]) for b in document["backups"]]
        self.assertEqual(states, [
            (first + "/", "oneDisk", self.folder.rstrip("/") + "/"),
            (second + "/", "oneDisk", self.folder.rstrip("/") + "/"),
            (gone + "/", "absent", None),
            (first + "/", "sameFolder", first + "/"),
        ])
        self.assertIn("The backup folder is not there: %s (is the drive plugged in?)" % gone,
                      result.stderr)
        self.assertIn("The backup folder %s is the backup folder %s again: it counts once."
                      % (first, first), result.stderr)
        self.assertFalse(os.path.exists(gone), "a backup folder that was not there was made")
        for folder in (first, second):
            for name, data in self.card.items():
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), data, name)
        # Nothing is safe while a backup asked for is not there.
        result = self.offload_with(listed, "format", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)


C4_DIGITS = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def c4_id(data):
    number = int.from_bytes(hashlib.sha512(data).digest(), "big")
    digits = ""
    while number:
        number, digit = divmod(number, 58)
        digits = C4_DIGITS[digit] + digits
    return "c4" + digits.rjust(88, "1")


def xxh64_of(path):
    result = subprocess.run(["xxhsum", "-H64", path], capture_output=True, text=True,
                            timeout=RUN_S, check=True)
    return result.stdout.split()[0]


def hash_of(hash_format, path):
    """A file's hash in a manifest's format, as a tool of its own computes it."""
    if hash_format == "xxh64":
        return xxh64_of(path)
    if hash_format in ("xxh3", "xxh128"):
        option = "-H3" if hash_format == "xxh3" else "-H128"
        said = subprocess.run(["xxhsum", option, path], capture_output=True, text=True,
                              timeout=RUN_S, check=True).stdout.strip()
        return said.split(" = ")[-1] if " = " in said else said.split()[0]
    with open(path, "rb") as f:
        data = f.read()
    if hash_format == "c4":
        return c4_id(data)
    return hashlib.new(hash_format, data).hexdigest()


REFERENCE = os.path.join(SOURCE, "..", "shared", "ascmhl", "ascmhl.py")


def why_no_reference():
    """Why the reference implementation cannot run here, or None."""
    if not os.path.exists(REFERENCE):
        return "the reference implementation is not beside the project (../shared/ascmhl)"
    probe = subprocess.run(["/usr/bin/python3", "-c",
                            "import click, lxml, xxhash, pathspec, dateutil, packaging"],
                           capture_output=True, timeout=RUN_S)
    if probe.returncode != 0:
        return "Debian's python3 lacks the reference implementation's packages"
    return None


class VerifyTest(OffloadCase):
    """verify reads the files of the folder's manifest again: here a manifest
    written as another tool writes one, over what download stored."""

    GENERATION = "0001_downloads_2026-12-18_101530Z.mhl"

    def setUp(self):
        super().setUp()
        result = self.run_offload("download", "--all")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.ascmhl = os.path.join(self.folder, "ascmhl")
        # The download's own manifest goes: each test writes the one it needs.
        shutil.rmtree(self.ascmhl)

    def write_manifest(self, names, hash_format="xxh64", ignore=(), dated=False):
        os.makedirs(self.ascmhl, exist_ok=True)
        hashes = ""
        for name in names:
            path = os.path.join(self.folder, name)
            date = ""
            if dated:
                date = time.strftime(" lastmodificationdate=\"%Y-%m-%dT%H:%M:%SZ\"",
                                     time.gmtime(os.stat(path).st_mtime))
            hashes += ("<hash><path size=\"%d\"%s>%s</path><%s action=\"original\">%s</%s>"
                       "</hash>\n" % (os.path.getsize(path), date, escape(name), hash_format,
                                      hash_of(hash_format, path), hash_format))
        patterns = "".join("<pattern>%s</pattern>" % escape(p) for p in ignore)
        generation = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v2.0\"><creatorinfo>"
                      "<creationdate>2026-12-18T10:15:30Z</creationdate><hostname>h</hostname>"
                      "<tool version=\"1\">t</tool></creatorinfo><processinfo><process>transfer"
                      "</process>%s</processinfo><hashes>\n%s</hashes></hashlist>\n"
                      % ("<ignore>%s</ignore>" % patterns if patterns else "", hashes))
        data = generation.encode("utf-8")
        with open(os.path.join(self.ascmhl, self.GENERATION), "wb") as f:
            f.write(data)
        chain = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<ascmhldirectory xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\"><hashlist sequencenr=\"1\">"
                 "<path>%s</path><c4>%s</c4></hashlist></ascmhldirectory>\n"
                 % (self.GENERATION, c4_id(data)))
        with open(os.path.join(self.ascmhl, "ascmhl_chain.xml"), "w", encoding="utf-8") as f:
            f.write(chain)

    def manifest_files(self):
        return {name: open(os.path.join(self.ascmhl, name), "rb").read()
                for name in os.listdir(self.ascmhl)}

    def verify(self, *args, env=None):
        before = self.manifest_files() if os.path.isdir(self.ascmhl) else None
        result = self.run_offload("verify", *args, env=env)
        after = self.manifest_files() if os.path.isdir(self.ascmhl) else None
        self.assertEqual(before, after, "verify must write no generation")
        return result

    def test_all_good_is_0(self):
        self.write_manifest(sorted(self.card))
        result = self.verify()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["A0001.MP4: ok", "A0002.MP4: ok", "A0003.MP4: ok",
                          "3 of 3 recorded files match"])
        # The folder given on the command line, and the Chinese words.
        result = self.verify(self.folder, env=self.environment(LANG="zh_CN.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], "A0001.MP4：正常")

    def test_changed_byte_is_1_and_named(self):
        self.write_manifest(sorted(self.card))
        path = os.path.join(self.folder, "A0002.MP4")
        with open(path, "r+b") as f:
            f.seek(1234)
            byte = f.read(1)
            f.seek(1234)
            f.write(bytes([byte[0] ^ 0x01]))
        result = self.verify()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "A0001.MP4: ok")
        self.assertRegex(lines[1], r"^A0002\.MP4: differs: XXH64 [0-9a-f]{16} where the manifest "
                                   r"records [0-9a-f]{16}$")
        self.assertEqual(lines[2], "A0003.MP4: ok")
        self.assertEqual(lines[3], "2 of 3 recorded files match \u00b7 1 different")

    def test_missing_file_is_1_and_named(self):
        self.write_manifest(sorted(self.card))
        os.remove(os.path.join(self.folder, "A0003.MP4"))
        result = self.verify()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("A0003.MP4: missing", result.stdout.splitlines())
        self.assertEqual(result.stdout.splitlines()[-1],
                         "2 of 3 recorded files match \u00b7 1 missing")

    def test_no_readable_manifest_is_5(self):
        result = self.verify()
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        self.assertEqual(result.stderr.strip(),
                         "There is no manifest in %s: nothing to verify." % self.folder)
        self.write_manifest(sorted(self.card))
        # A generation changed after the chain named it is not to be trusted.
        with open(os.path.join(self.ascmhl, self.GENERATION), "ab") as f:
            f.write(b"\n")
        result = self.verify()
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.strip(),
                         "The manifest in %s cannot be read: ascmhl/%s does not match its C4 ID "
                         "in the chain" % (self.folder, self.GENERATION))

    def promptly(self, *args):
        """kelpy-offload run with a bound: a wait on a FIFO fails the test."""
        try:
            return subprocess.run([PROGRAM, "--config", self.config] + list(args),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=COMMAND_S, env=self.environment())
        except subprocess.TimeoutExpired:
            self.fail("%s did not end within %d s" % (" ".join(args), COMMAND_S))

    def test_fifo_chain_is_said_not_waited_on(self):
        self.write_manifest(sorted(self.card))
        chain = os.path.join(self.ascmhl, "ascmhl_chain.xml")
        os.remove(chain)
        os.mkfifo(chain)
        said = ("The manifest in %s cannot be read: ascmhl/ascmhl_chain.xml is not a regular file"
                % self.folder)
        result = self.promptly("verify")
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.strip(), said)
        result = self.promptly("list")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(said, result.stderr.splitlines())
        self.assertEqual([line.split()[-1] for line in result.stdout.splitlines()[1:]],
                         ["no", "no", "no"])

    def test_fifo_and_links_under_recorded_names_are_1(self):
        # lnk/hostname recorded, then lnk made a link to a folder outside
        # that holds the very bytes: verify must not go there.
        os.makedirs(os.path.join(self.folder, "lnk"))
        shutil.copy(os.path.join(self.folder, "A0001.MP4"),
                    os.path.join(self.folder, "lnk", "hostname"))
        self.write_manifest(sorted(self.card) + ["lnk/hostname"])
        elsewhere = os.path.join(self.base, "elsewhere")
        os.rename(os.path.join(self.folder, "lnk"), elsewhere)
        os.symlink(elsewhere, os.path.join(self.folder, "lnk"))
        os.remove(os.path.join(self.folder, "A0002.MP4"))
        os.mkfifo(os.path.join(self.folder, "A0002.MP4"))
        copy = os.path.join(self.base, "A0003.MP4")
        os.rename(os.path.join(self.folder, "A0003.MP4"), copy)
        os.symlink(copy, os.path.join(self.folder, "A0003.MP4"))
        result = self.promptly("verify")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["A0001.MP4: ok", "A0002.MP4: not a regular file", "A0003.MP4: a link",
                          "lnk/hostname: lnk is a link",
                          "1 of 4 recorded files match \u00b7 3 unreadable"])

    def test_another_tools_format_alone(self):
        for hash_format, name in (("md5", "MD5"), ("sha1", "SHA-1"), ("c4", "C4"),
                                  ("xxh3", "XXH3"), ("xxh128", "XXH128")):
            with self.subTest(hash_format=hash_format):
                self.write_manifest(sorted(self.card), hash_format)
                result = self.verify()
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines()[-1], "3 of 3 recorded files match")
                path = os.path.join(self.folder, "A0002.MP4")
                with open(path, "r+b") as f:
                    f.seek(4321)
                    byte = f.read(1)
                    f.seek(4321)
                    f.write(bytes([byte[0] ^ 0x80]))
                result = self.verify()
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines()[1],
                                 "A0002.MP4: differs: %s %s where the manifest records %s"
                                 % (name, hash_of(hash_format, path),
                                    self.write_back(path, byte, 4321, hash_format)))
                shutil.rmtree(self.ascmhl)

    def write_back(self, path, byte, at, hash_format):
        """Puts the byte back; the file's hash as it then is."""
        with open(path, "r+b") as f:
            f.seek(at)
            f.write(byte)
        return hash_of(hash_format, path)

    def test_recorded_copy_read_back_in_another_tools_format(self):
        self.write_manifest(sorted(self.card), "md5", dated=True)
        fetched = len(self.fetches())
        result = self.run_offload("download", "A0002.MP4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], "A0002.MP4: already downloaded")
        self.assertEqual(len(self.fetches()), fetched, "the recorded copy was fetched again")
        # The next generation records the XXH64 of the bytes found matching.
        generations = sorted(n for n in os.listdir(self.ascmhl) if n.endswith(".mhl"))
        self.assertEqual(len(generations), 2)
        with open(os.path.join(self.ascmhl, generations[-1]), encoding="utf-8") as f:
            written = f.read()
        self.assertRegex(written, r"A0002\.MP4</path>\s*<xxh64 action=\"verified\"[^>]*>%s<"
                         % xxh64_of(os.path.join(self.folder, "A0002.MP4")))
        # One changed byte: the MD5 read back differs, and the camera's copy
        # is fetched again.
        with open(os.path.join(self.folder, "A0001.MP4"), "r+b") as f:
            f.seek(10)
            byte = f.read(1)
            f.seek(10)
            f.write(bytes([byte[0] ^ 0x01]))
        result = self.run_offload("download", "A0001.MP4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(len(self.fetches("A0001.MP4", 2)), 2,
                         "the changed copy was taken as recorded")

    def test_unrecorded_files_and_a_rename(self):
        self.write_manifest(sorted(self.card), ignore=["*.txt"])
        os.rename(os.path.join(self.folder, "A0003.MP4"), os.path.join(self.folder, "clip 3.MP4"))
        with open(os.path.join(self.folder, "A0009.MP4"), "wb") as f:
            f.write(recording(7000, 9))
        with open(os.path.join(self.folder, "notes.txt"), "w", encoding="ascii") as f:
            f.write("left out by the manifest's pattern")
        result = self.verify()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["A0001.MP4: ok", "A0002.MP4: ok", "A0003.MP4: missing",
                          "not recorded: A0009.MP4",
                          "not recorded: clip 3.MP4 (likely A0003.MP4 renamed: same size and hash)",
                          "2 of 3 recorded files match \u00b7 1 missing \u00b7 2 not recorded"])
        # Only new files: every recorded one matches, still not 0.
        os.rename(os.path.join(self.folder, "clip 3.MP4"), os.path.join(self.folder, "A0003.MP4"))
        result = self.verify()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines()[-2:],
                         ["not recorded: A0009.MP4",
                          "3 of 3 recorded files match \u00b7 1 not recorded"])

    def test_another_tools_patterns_survive_a_download(self):
        why = why_no_reference()
        if why:
            self.skipTest(why)
        os.remove(os.path.join(self.folder, "A0003.MP4"))
        with open(os.path.join(self.folder, "x.tmp"), "w", encoding="ascii") as f:
            f.write("scratch")
        reference = subprocess.run([REFERENCE, "create", "-h", "xxh64", "-i", "*.tmp", self.folder],
                                   capture_output=True, text=True, timeout=RUN_S)
        self.assertEqual(reference.returncode, 0, reference.stdout + reference.stderr)
        result = self.run_offload("download", "A0003.MP4")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        reference = subprocess.run([REFERENCE, "diff", self.folder],
                                   capture_output=True, text=True, timeout=RUN_S)
        self.assertEqual(reference.returncode, 0, reference.stdout + reference.stderr)
        result = self.verify()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines()[-1], "3 of 3 recorded files match")

    def test_usage(self):
        for args in (["verify", "/a", "/b"], ["verify", "relative"], ["verify", "--yes"]):
            with self.subTest(args=args):
                result = self.run_offload(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("Usage:", result.stderr)


class UnrecordedTest(OffloadCase):
    """A folder whose manifest cannot be read records nothing: the batch stores
    its copies and exits 1, and says which folder and why after its summary."""

    card = {"A0001.MP4": recording(3000, 1)}
    SENTENCE = ("The manifest in %s/ cannot be read (%s): the batch goes on without one "
                "there.")

    def check_unrecorded(self, folder, why, config=None):
        result = self.run_offload("download", "--all", config=config)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(), ["A0001.MP4: downloaded",
                                                      "Downloaded 1 of 1"])
        self.assertEqual(result.stderr.splitlines()[-1], self.SENTENCE % (folder, why),
                         result.stderr)
        with open(os.path.join(folder, "A0001.MP4"), "rb") as f:
            self.assertEqual(f.read(), self.card["A0001.MP4"])
        # Nothing is safe there: the card stays.
        result = self.run_offload("format", "--yes", config=config)
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)

    def test_in_the_download_folder(self):
        os.makedirs(self.folder)
        # Another tool's file where the history goes.
        with open(os.path.join(self.folder, "ascmhl"), "w") as f:
            f.write("not a folder")
        self.check_unrecorded(self.folder, "ascmhl is not a folder")

    def test_in_the_backup_folder(self):
        backup = os.path.join(self.base, "usb")
        os.makedirs(os.path.join(backup, "ascmhl"))
        with open(os.path.join(backup, "ascmhl", "ascmhl_chain.xml"), "w") as f:
            f.write("no XML here")
        config = self.write_config(self.camera.port, "backup.ini", backup)
        self.check_unrecorded(backup, "ascmhl/ascmhl_chain.xml is not a valid manifest file "
                              "(line 1)", config)
        # The download folder recorded its copy all the same.
        self.assertTrue(os.path.isdir(os.path.join(self.folder, "ascmhl")))


class SettingsFileTest(OffloadCase):
    """A settings file that cannot be used stops the command before any
    request: a mistyped --config must not send the requests to the vehicle's
    built-in address, nor a refused value run on its default."""

    def check_stopped(self, result, line):
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.splitlines(), [line])
        self.assertEqual(self.camera.requests(""), [])

    def config_text(self):
        with open(self.config, encoding="utf-8") as f:
            return f.read()

    def run_bounded(self, *args, env=None):
        try:
            return subprocess.run([PROGRAM] + list(args), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=COMMAND_S,
                                  env=env or self.environment())
        except subprocess.TimeoutExpired:
            self.fail("%s did not end within %d s" % (" ".join(args), COMMAND_S))

    def test_a_file_that_cannot_be_read_is_2(self):
        fifo = os.path.join(self.base, "fifo.ini")
        os.mkfifo(fifo)
        dangling = os.path.join(self.base, "dangling.ini")
        os.symlink(os.path.join(self.base, "gone.ini"), dangling)
        missing = os.path.join(self.base, "offload.ini.bak")
        cases = [(missing, "there is no such file"), (dangling, "there is no such file"),
                 (self.base, "not a regular file"), (fifo, "not a regular file")]
        if os.geteuid() != 0:
            unreadable = self.write_config(self.camera.port, "unreadable.ini")
            os.chmod(unreadable, 0)
            cases.append((unreadable, "permission denied"))
        for path, why in cases:
            for args in (["--config", path, "list"], ["--config=" + path, "download", "--all"],
                         ["verify", "--config", path]):
                with self.subTest(args=args):
                    self.check_stopped(self.run_bounded(*args),
                                       "kelpy-offload: the settings file %s cannot be read: %s"
                                       % (path, why))
        result = self.run_bounded("--config", missing, "list",
                                  env=self.environment(LANG="zh_CN.UTF-8"))
        self.assertEqual(result.stderr.strip(),
                         "kelpy-offload: \u65e0\u6cd5\u8bfb\u53d6\u8bbe\u7f6e\u6587\u4ef6 %s"
                         "\uff1a\u6ca1\u6709\u8fd9\u4e2a\u6587\u4ef6" % missing)

    def test_refused_values_are_2(self):
        # Each file points at the camera: only the refused value is wrong.
        for key, value, rule in (
                ("camera/address", "localhost",
                 "camera/address must be an IPv4 address: four numbers from 0 to 255."),
                ("ground/port", "99999", "ground/port must be a port from 1 to 65535."),
                ("download/wait_minutes", "0",
                 "download/wait_minutes must be a whole number from 1 to 480."),
                ("download/backup", "relative/usb",
                 "download/backup must be a full path, starting with / or ~/."),
                ("window/language", "fr", "window/language must be en or zh.")):
            with self.subTest(key=key):
                section, name = key.split("/")
                path = os.path.join(self.base, "refused.ini")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(self.config_text() + "[%s]\n%s=%s\n" % (section, name, value))
                for args in (["list"], ["download", "--all"], ["format", "--yes", "--force"]):
                    self.check_stopped(self.run_bounded("--config", path, *args),
                                       'kelpy-offload: %s: %s It says "%s".' % (path, rule, value))
        self.assertFalse(os.path.exists(self.folder), "something was downloaded")

    def test_the_users_own_file(self):
        config_home = os.path.join(self.base, "config")
        env = self.environment(XDG_CONFIG_HOME=config_home)
        # None yet: the defaults, as the window has them (the built-in camera
        # is not asked here: verify needs none).
        result = self.run_bounded("verify", self.folder, env=env)
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        own = os.path.join(config_home, "KELPY", "KELPY-DownLoad.ini")
        os.makedirs(own)
        self.check_stopped(self.run_bounded("list", env=env),
                           "kelpy-offload: the settings file %s cannot be read: not a regular "
                           "file" % own)
        os.rmdir(own)
        with open(own, "w", encoding="utf-8") as f:
            f.write(self.config_text() + "[camera]\nport=http\n")
        self.check_stopped(self.run_bounded("list", env=env),
                           'kelpy-offload: %s: camera/port must be a port from 1 to 65535. '
                           'It says "http".' % own)


class ToFolderTest(OffloadCase):
    """--to for every command: the folder a download chose is the one the safe
    rule and verify read."""

    def setUp(self):
        super().setUp()
        self.chosen = os.path.join(self.base, "chosen")
        result = self.run_offload("download", "--all", "--to", self.chosen)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertFalse(os.path.exists(self.folder))

    def test_list(self):
        for args, mark in ((["list"], "no"), (["list", "--to", self.chosen], "yes"),
                           (["list", "--to=" + self.chosen], "yes")):
            with self.subTest(args=args):
                result = self.run_offload(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual([line.split()[-1] for line in result.stdout.splitlines()[1:]],
                                 [mark] * 3)
        document = json.loads(self.run_offload("list", "--json", "--to", self.chosen).stdout)
        self.assertEqual(document["folder"], self.chosen + "/")
        self.assertTrue(all(r["safe"] for r in document["recordings"]))

    def test_delete_question(self):
        result = self.run_offload("delete", "A0001.MP4", "--to", self.chosen)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stderr.splitlines()[0],
                         "Delete A0001.MP4 from the card? It is safe: verified in the download "
                         "folder.")
        result = self.run_offload("delete", "A0001.MP4")
        self.assertEqual(result.stderr.splitlines()[0],
                         "Delete A0001.MP4 from the card? It is not safe yet.")
        self.assertEqual(self.camera.requests(r"deletefile"), [])

    def test_delete_all_and_format(self):
        for command in ("delete-all", "format"):
            with self.subTest(command=command):
                # The settings' folder holds nothing: refused.
                result = self.run_offload(command, "--yes")
                self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertEqual(self.camera.requests(r"sdcommand|deleteallfiles"), [])
        result = self.run_offload("delete-all", "--to", self.chosen)
        self.assertEqual(result.stderr.splitlines()[0],
                         "All 3 recordings are safe: verified in the download folder. Delete all "
                         "files on the card?")
        result = self.run_offload("format", "--yes", "--to", self.chosen)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "The card has been formatted.")
        self.assertEqual(os.listdir(self.camera.card_dir), [])

    def test_verify(self):
        for args in (["verify", "--to", self.chosen], ["verify", self.chosen]):
            with self.subTest(args=args):
                result = self.run_offload(*args)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines()[-1], "3 of 3 recorded files match")
        result = self.run_offload("verify", self.chosen, "--to", self.chosen)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertEqual(result.stderr.splitlines()[0],
                         "kelpy-offload: unexpected argument: " + self.chosen)
        result = self.run_offload("list", "--to", "relative")
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)


class VerifyEveryFolderTest(OffloadCase):
    """verify without a folder checks every folder the copies go to."""

    def setUp(self):
        super().setUp()
        self.backup = os.path.join(self.base, "usb")
        os.makedirs(self.backup)
        self.with_backup = self.write_config(self.camera.port, "backup.ini", self.backup)
        result = self.run_offload("download", "--all", config=self.with_backup)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        home = os.environ["HOME"]
        self.heads = ["Folder ~/%s:" % os.path.relpath(f, home) for f in (self.folder, self.backup)]

    def test_both_folders(self):
        every = ["A0001.MP4: ok", "A0002.MP4: ok", "A0003.MP4: ok", "3 of 3 recorded files match"]
        result = self.run_offload("verify", config=self.with_backup)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         [self.heads[0]] + every + [self.heads[1]] + every)
        # A changed byte in the backup alone is found there.
        path = os.path.join(self.backup, "A0002.MP4")
        with open(path, "r+b") as f:
            f.seek(100)
            byte = f.read(1)
            f.seek(100)
            f.write(bytes([byte[0] ^ 0x01]))
        result = self.run_offload("verify", config=self.with_backup)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[:6], [self.heads[0]] + every + [self.heads[1]])
        self.assertRegex(lines[7], r"^A0002\.MP4: differs: ")
        # The download folder alone, when named.
        result = self.run_offload("verify", self.folder, config=self.with_backup)
        self.assertEqual((result.returncode, result.stdout.splitlines()), (0, every))

    def test_json_says_the_folder_of_each_file(self):
        path = os.path.join(self.backup, "A0002.MP4")
        with open(path, "r+b") as f:
            f.seek(100)
            byte = f.read(1)
            f.seek(100)
            f.write(bytes([byte[0] ^ 0x01]))
        result = self.run_offload("verify", "--json", config=self.with_backup)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual(document["status"], 1)
        self.assertEqual(document["folders"], [self.folder + "/", self.backup + "/"])
        wrong = [(f["folder"], f["name"]) for f in document["files"] if not f["verified"]]
        self.assertEqual(wrong, [(self.backup + "/", "A0002.MP4")])
        self.assertEqual(len(document["files"]), 6)
        shutil.rmtree(self.backup)
        result = self.run_offload("verify", "--json", config=self.with_backup)
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        document = json.loads(result.stdout)
        self.assertEqual(document["status"], 5)
        self.assertEqual([(m["folder"], m["state"]) for m in document["manifests"]],
                         [(self.folder + "/", "read"), (self.backup + "/", "absent")])

    def test_a_backup_not_there_is_not_verified(self):
        shutil.rmtree(self.backup)
        result = self.run_offload("verify", config=self.with_backup)
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        self.assertEqual(result.stderr.splitlines(),
                         ["The backup folder is not there: %s (is the drive plugged in?)"
                          % self.backup])
        self.assertEqual(result.stdout.splitlines()[-1], "3 of 3 recorded files match")


class JsonCase(OffloadCase):
    """--json: the standard output holds one JSON document, whatever the
    command and however it ends, with its exit status in it."""

    FIGURES = ("counted", "listed", "notListed", "leftOut", "notSafe")
    NO_LEFT_OUT = {"notText": 0, "tooLong": 0, "controlCharacter": 0, "notAFileName": 0,
                   "pastCapacity": 0, "notInList": 0}

    def run_json(self, *args, config=None, env=None):
        result = self.run_offload(*(args + ("--json",)), config=config, env=env)
        try:
            document = json.loads(result.stdout)
        except ValueError as error:
            self.fail("the standard output is not one JSON document (%s):\n%s"
                      % (error, result.stdout))
        self.assertEqual(document["status"], result.returncode, result.stderr)
        self.assertEqual(document["command"], args[0])
        return result, document

    def check_figures(self, document, counted, not_safe):
        self.assertEqual({key: document[key] for key in self.FIGURES},
                         {"counted": counted, "listed": counted, "notListed": 0,
                          "leftOut": self.NO_LEFT_OUT, "notSafe": not_safe})

    def by_name(self, document):
        files = {f["name"]: f for f in document["files"]}
        self.assertEqual(len(files), len(document["files"]), "a file said twice")
        return files

    def change_byte(self, path, at):
        with open(path, "r+b") as f:
            f.seek(at)
            byte = f.read(1)
            f.seek(at)
            f.write(bytes([byte[0] ^ 0x01]))


class NoRoomTest(JsonCase):
    """A batch the folder's disk cannot hold fetches nothing, as in the window."""

    ROOM = re.compile(r"^The download needs \S+ \S+, \S+ \S+ free in (\S+): nothing was fetched\.$")

    def test_a_batch_that_does_not_fit_starts_nothing(self):
        # A recording larger than the disk's free space, as the camera lists it;
        # sparse, so it takes no room itself.
        space = os.statvfs(self.base)
        path = os.path.join(self.camera.card_dir, "A0009.MP4")
        try:
            with open(path, "wb") as f:
                f.truncate(space.f_bavail * space.f_frsize + (1 << 30))
        except OSError as error:
            self.skipTest("no sparse file beyond the free space here (%s)" % error)
        shown = "~/" + os.path.relpath(self.folder, os.environ["HOME"])
        result = self.run_offload("download", "A0001.MP4", "A0009.MP4")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        said = self.ROOM.match(result.stderr.strip())
        self.assertIsNotNone(said, result.stderr)
        self.assertEqual(said.group(1), shown)
        result, document = self.run_json("download", "A0009.MP4")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(document["failure"]["reason"], "noRoom")
        self.assertEqual(document["failure"]["reasonText"], result.stderr.strip())
        self.assertEqual(self.fetches(), [])
        self.assertFalse(os.path.exists(self.folder), "the refused batch made its folder")
        # What fits goes.
        self.assertEqual(self.run_offload("download", "A0001.MP4").returncode, 0)
        self.assertEqual(self.stored("A0001.MP4"), self.card["A0001.MP4"])


class JsonTest(JsonCase):

    def test_download(self):
        result, document = self.run_json("download", "--all")
        self.assertEqual(result.returncode, 0, result.stderr)
        files = self.by_name(document)
        self.assertEqual(sorted(files), sorted(self.card))
        for name, data in self.card.items():
            path = os.path.join(self.folder, name)
            self.assertEqual(files[name], {
                "name": name, "localName": name, "size": len(data), "result": "downloaded",
                "stored": True, "safe": True, "safeIn": None, "xxh64": xxh64_of(path),
                "folders": [{"folder": self.folder + "/", "verified": True, "copy": "stored",
                             "localName": name, "changed": None}],
                "reason": None, "reasonText": None, "detail": 0, "otherDetail": 0}, name)
        # The figures as the batch left the card: every recording safe.
        self.check_figures(document, 3, 0)
        self.assertEqual((document["failure"], document["cancelled"], document["notRecorded"]),
                         (None, False, []))
        # Nothing fetched: the recorded copy's hash, read back.
        result, document = self.run_json("download", "A0002.MP4")
        self.assertEqual(result.returncode, 0, result.stderr)
        again = self.by_name(document)["A0002.MP4"]
        self.assertEqual((again["result"], again["safe"], again["xxh64"]),
                         ("alreadyDownloaded", True,
                          xxh64_of(os.path.join(self.folder, "A0002.MP4"))))

    def test_download_safe_in_an_earlier_folder(self):
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        # Yesterday's offload, moved into a folder of its own with its history.
        earlier = os.path.join(self.folder, "2026-12-18_DIVE01")
        names = os.listdir(self.folder)
        os.mkdir(earlier)
        for name in names:
            os.rename(os.path.join(self.folder, name), os.path.join(earlier, name))
        result, document = self.run_json("download", "--all")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in self.card:
            data = self.by_name(document)[name]
            self.assertEqual((data["result"], data["safe"], data["safeIn"], data["xxh64"]),
                             ("alreadyDownloaded", True, "2026-12-18_DIVE01",
                              xxh64_of(os.path.join(earlier, name))), name)
            self.assertIsNone(self.stored(name), "%s fetched again" % name)
        self.check_figures(document, 3, 0)
        result = self.run_offload("download", "A0002.MP4")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[0],
                         "A0002.MP4: already safe in 2026-12-18_DIVE01")
        self.assertEqual(len(self.fetches(at_least=3)), 3, "a recording was fetched again")

    def test_download_report(self):
        """The report's paths: in the document, recorded in the generation,
        and printed for a person at a terminal (not into a pipe)."""
        with open(self.config, "a", encoding="utf-8") as f:
            # The file ends in its [download] group.
            f.write("author=Pilot <one> & co\n")
        result, document = self.run_json("download", "--all")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = document["report"]
        self.assertEqual(sorted(report), ["csv", "html"])
        self.assertEqual(document["reports"], [dict(report, folder=self.folder + "/")])
        ascmhl = os.path.join(self.folder, "ascmhl")
        generations = sorted(n for n in os.listdir(ascmhl) if n.endswith(".mhl"))
        base = generations[-1][:-len(".mhl")]
        self.assertEqual(report["html"], os.path.join(ascmhl, base + "_report.html"))
        self.assertEqual(report["csv"], os.path.join(ascmhl, base + "_report.csv"))
        with open(os.path.join(ascmhl, generations[-1]), encoding="utf-8") as f:
            generation = f.read()
        for path in (report["html"], report["csv"]):
            relative = os.path.relpath(path, self.folder)
            self.assertIn(">%s</path>" % relative, generation)
            self.assertIn(xxh64_of(path), generation)
        self.assertIn("<author>Pilot &lt;one&gt; &amp; co</author>", generation)
        self.assertIn("<comment>vehicle: not linked</comment>", generation)
        with open(report["html"], encoding="utf-8") as f:
            page = f.read()
        self.assertIn("Safe to format: all 3 recordings", page)
        self.assertIn("Pilot &lt;one&gt; &amp; co", page)
        for name in self.card:
            self.assertIn(xxh64_of(os.path.join(self.folder, name)), page)
        # Into a pipe the lines are as they always were; on a terminal the
        # path follows the summary.
        piped = self.run_offload("download", "--all")
        self.assertNotIn("Report:", piped.stdout + piped.stderr)
        leader, follower = pty.openpty()
        program = subprocess.Popen([PROGRAM, "--config", self.config, "download", "--all"],
                                   stdin=subprocess.DEVNULL, stdout=follower,
                                   stderr=subprocess.PIPE, env=self.environment())
        os.close(follower)
        seen = b""
        while True:
            ready, _, _ = select.select([leader], [], [], RUN_S)
            if not ready:
                break
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.close(leader)
        program.communicate(timeout=RUN_S)
        self.assertEqual(program.returncode, 0)
        last = seen.decode("utf-8").splitlines()[-1]
        generations = sorted(n for n in os.listdir(ascmhl) if n.endswith(".mhl"))
        self.assertEqual(last, "Report: " + os.path.join(
            ascmhl, generations[-1][:-len(".mhl")] + "_report.html"))

    def test_download_not_recorded(self):
        os.makedirs(self.folder)
        with open(os.path.join(self.folder, "ascmhl"), "w") as f:
            f.write("not a folder")
        result, document = self.run_json("download", "A0001.MP4")
        self.assertEqual(result.returncode, 1, result.stderr)
        said = result.stderr.splitlines()[-1]
        self.assertEqual(document["notRecorded"], [
            {"folder": self.folder + "/", "reason": "manifestUnreadable", "reasonText": said}])
        # Stored and verified, yet not safe: nothing records it.
        stored = self.by_name(document)["A0001.MP4"]
        self.assertEqual((stored["stored"], stored["folders"][0]["verified"], stored["safe"]),
                         (True, True, False))
        self.assertEqual(document["notSafe"], 3)

    def test_verify(self):
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        result, document = self.run_json("verify")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # No card is read.
        self.assertEqual([document[key] for key in self.FIGURES], [None] * 5)
        self.assertEqual(document["folders"], [self.folder + "/"])
        self.assertEqual(document["manifests"], [
            {"folder": self.folder + "/", "state": "read", "reasonText": None}])
        for name, data in self.card.items():
            path = os.path.join(self.folder, name)
            self.assertEqual(self.by_name(document)[name], {
                "folder": self.folder + "/", "name": name, "result": "ok", "verified": True,
                "size": len(data), "xxh64": xxh64_of(path), "recordedSize": len(data),
                "hashFormat": "xxh64", "recordedHash": xxh64_of(path),
                "foundHash": xxh64_of(path), "reason": None, "reasonText": None,
                "renamedTo": None}, name)
        self.assertEqual(document["unrecorded"], [])
        # A changed byte, a rename and a new file.
        recorded = xxh64_of(os.path.join(self.folder, "A0002.MP4"))
        self.change_byte(os.path.join(self.folder, "A0002.MP4"), 1234)
        os.rename(os.path.join(self.folder, "A0003.MP4"), os.path.join(self.folder, "clip 3.MP4"))
        with open(os.path.join(self.folder, "A0009.MP4"), "wb") as f:
            f.write(recording(900, 9))
        result, document = self.run_json("verify")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        files = self.by_name(document)
        changed = xxh64_of(os.path.join(self.folder, "A0002.MP4"))
        self.assertEqual({key: files["A0002.MP4"][key] for key in (
            "result", "verified", "reason", "xxh64", "recordedHash", "foundHash")},
            {"result": "different", "verified": False, "reason": "hashDiffers",
             "xxh64": changed, "recordedHash": recorded, "foundHash": changed})
        self.assertTrue(files["A0002.MP4"]["reasonText"].startswith("differs: XXH64 "),
                        files["A0002.MP4"])
        self.assertEqual({key: files["A0003.MP4"][key] for key in (
            "result", "reason", "reasonText", "size", "xxh64", "renamedTo")},
            {"result": "missing", "reason": "missing", "reasonText": "missing", "size": None,
             "xxh64": None, "renamedTo": "clip 3.MP4"})
        self.assertEqual(document["unrecorded"], [
            {"folder": self.folder + "/", "name": "A0009.MP4", "size": 900, "renamedFrom": None},
            {"folder": self.folder + "/", "name": "clip 3.MP4", "size": 7000,
             "renamedFrom": "A0003.MP4"}])
        self.assertTrue(files["A0001.MP4"]["verified"])

    def test_verify_without_a_manifest(self):
        result, document = self.run_json("verify")
        self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
        self.assertEqual(document["manifests"], [
            {"folder": self.folder + "/", "state": "none", "reasonText": result.stderr.strip()}])
        self.assertEqual((document["files"], document["unrecorded"]), ([], []))

    def test_delete(self):
        self.assertEqual(self.run_offload("download", "A0002.MP4").returncode, 0)
        result, document = self.run_json("delete", "A0002.MP4", "--yes")
        self.assertEqual(result.returncode, 0, result.stderr)
        path = os.path.join(self.folder, "A0002.MP4")
        deleted = self.by_name(document)["A0002.MP4"]
        self.assertEqual({key: deleted[key] for key in (
            "result", "size", "safe", "xxh64", "reason", "reasonText")},
            {"result": "deleted", "size": 5000, "safe": True, "xxh64": xxh64_of(path),
             "reason": None, "reasonText": None})
        self.assertEqual(deleted["folders"], [
            {"folder": self.folder + "/", "file": "A0002.MP4", "xxh64": xxh64_of(path)}])
        # The card as it was read before the delete.
        self.check_figures(document, 3, 2)
        self.assertEqual(document["failure"], None)
        self.assertEqual(sorted(os.listdir(self.camera.card_dir)), ["A0001.MP4", "A0003.MP4"])

    def test_a_name_not_on_the_card(self):
        result, document = self.run_json("delete", "A0001.MP4", "NOT_THERE.MP4", "--yes")
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertEqual(document["failure"], {
            "reason": "notOnCard", "reasonText": "not on the card: NOT_THERE.MP4", "fault": None,
            "httpStatus": None, "signal": None})
        files = self.by_name(document)
        self.assertEqual((files["NOT_THERE.MP4"]["result"], files["A0001.MP4"]["result"]),
                         ("notOnCard", "kept"))
        self.assertEqual(files["A0001.MP4"]["size"], 3000)
        self.assertEqual(sorted(files["NOT_THERE.MP4"]), sorted(files["A0001.MP4"]))
        self.check_figures(document, 3, 3)
        self.assertEqual(self.camera.requests(r"deletefile"), [])
        # The same for a download: nothing fetched.
        result, document = self.run_json("download", "A0001.MP4", "NOT_THERE.MP4")
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertEqual(document["failure"]["reason"], "notOnCard")
        files = self.by_name(document)
        self.assertEqual((files["A0001.MP4"]["result"], files["A0001.MP4"]["size"],
                          files["NOT_THERE.MP4"]["result"]), ("notStarted", 3000, "notOnCard"))
        self.assertEqual(self.fetches(), [])
        # Without --yes: the question, and nothing sent.
        result, document = self.run_json("delete", "A0001.MP4")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(document["failure"]["reason"], "withoutYes")
        self.assertEqual(document["question"], result.stderr.splitlines()[0])
        self.assertEqual(self.by_name(document)["A0001.MP4"]["reason"], "withoutYes")

    def test_format(self):
        self.assertEqual(self.run_offload("download", "A0001.MP4").returncode, 0)
        result, document = self.run_json("format", "--yes")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertEqual(document["failure"]["reason"], "notSafe")
        self.assertEqual(document["question"], result.stderr.splitlines()[0])
        files = self.by_name(document)
        self.assertEqual({name: (f["result"], f["safe"], f["reason"]) for name, f in files.items()},
                         {"A0001.MP4": ("kept", True, "notSafe"),
                          "A0002.MP4": ("kept", False, "notSafe"),
                          "A0003.MP4": ("kept", False, "notSafe")})
        self.assertEqual(files["A0001.MP4"]["xxh64"],
                         xxh64_of(os.path.join(self.folder, "A0001.MP4")))
        self.check_figures(document, 3, 2)
        self.assertEqual(self.camera.requests(r"sdcommand"), [])
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        result, document = self.run_json("format", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(document["failure"], None)
        self.assertEqual([f["result"] for f in document["files"]], ["deleted"] * 3)
        self.check_figures(document, 3, 0)
        self.assertEqual(os.listdir(self.camera.card_dir), [])
        # --force reads no card: no figures, no files.
        result, document = self.run_json("format", "--yes", "--force")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual([document[key] for key in self.FIGURES], [None] * 5)
        self.assertEqual(document["files"], [])

    def test_delete_all(self):
        self.assertEqual(self.run_offload("download", "--all").returncode, 0)
        self.camera.command("camera-fault success-500")
        result, document = self.run_json("delete-all", "--yes")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(document["failure"], {
            "reason": "notDone", "fault": "errorStatus", "httpStatus": 500,
            "reasonText": result.stderr.strip(), "signal": None})
        self.assertEqual([f["result"] for f in document["files"]], ["kept"] * 3)
        self.camera.command("camera-fault none")
        result, document = self.run_json("delete-all", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(sorted(self.by_name(document)), sorted(self.card))
        self.assertEqual([f["result"] for f in document["files"]], ["deleted"] * 3)
        self.assertEqual(os.listdir(self.camera.card_dir), [])

    def test_card_not_read(self):
        self.camera.command("camera-fault 404")
        for args in (("list",), ("download", "--all"), ("delete", "A0001.MP4", "--yes"),
                     ("format", "--yes")):
            with self.subTest(args=args):
                result, document = self.run_json(*args)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(document["failure"], {
                    "reason": "cardNotRead", "fault": "errorStatus", "httpStatus": 404,
                    "reasonText": result.stderr.strip(), "signal": None})
                self.assertEqual([document[key] for key in self.FIGURES], [None] * 5)
        silent = self.write_config(DEAD_PORT, "dead.ini")
        result, document = self.run_json("download", "--all", config=silent)
        self.assertEqual(result.returncode, 3, result.stdout + result.stderr)
        self.assertEqual(document["failure"]["fault"], "noConnection")

    def test_list(self):
        result, document = self.run_json("list")
        self.assertEqual((result.returncode, document["failure"]), (0, None))
        self.check_figures(document, 3, 3)


class JsonMissingFileTest(JsonCase):
    """A name the camera lists without a file: its information and its GET
    answer 404."""

    simulator_args = ("--list-name", "GONE.MP4")

    def test_download_with_a_404_file(self):
        result, document = self.run_json("download", "--all")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        files = self.by_name(document)
        self.assertEqual(sorted(files), sorted(list(self.card) + ["GONE.MP4"]))
        gone = files["GONE.MP4"]
        self.assertEqual({key: gone[key] for key in (
            "result", "stored", "safe", "size", "xxh64", "reason", "detail", "folders")},
            {"result": "failed", "stored": False, "safe": False, "size": None, "xxh64": None,
             "reason": "cameraStatus", "detail": 404,
             "folders": [{"folder": self.folder + "/", "verified": False, "copy": None,
                          "localName": None, "changed": None}]})
        self.assertIn("404", gone["reasonText"])
        for name in self.card:
            self.assertEqual((files[name]["result"], files[name]["safe"]), ("downloaded", True))
        # The one listed without a file stays not safe.
        self.check_figures(document, 4, 1)
        # The reason is the same in every language; its sentence is not.
        result, chinese = self.run_json("download", "GONE.MP4",
                                        env=self.environment(LANG="zh_CN.UTF-8"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        said = self.by_name(chinese)["GONE.MP4"]
        self.assertEqual(said["reason"], "cameraStatus")
        self.assertNotEqual(said["reasonText"], gone["reasonText"])


HOOK = """import json, os, sys
with open(sys.argv[1], "w") as f:
    json.dump({"env": dict(os.environ), "argv": sys.argv[2:], "cwd": os.getcwd()}, f)
print("hook line one")
print("hook line two")
sys.exit(int(os.environ.get("HOOK_STATUS", "0")))
"""


class AfterCommandCase(JsonCase):
    """download/after_command: run after a download that leaves every
    recording of the card safe, and only then; no card name reaches a shell."""

    def setUp(self):
        super().setUp()
        self.hook = os.path.join(self.base, "hook.py")
        with open(self.hook, "w") as f:
            f.write(HOOK)
        self.said = os.path.join(self.base, "said.json")
        # Single quotes: the settings file keeps double quotes for itself.
        with open(self.config, "a", encoding="utf-8") as f:
            f.write("after_command='%s' '%s' '%s' 'two words'\n"
                    % (sys.executable, self.hook, self.said))

    def hook_said(self):
        if not os.path.exists(self.said):
            return None
        with open(self.said) as f:
            return json.load(f)


class AfterCommandTest(AfterCommandCase):

    def test_runs_after_a_safe_download_with_its_environment(self):
        result = self.run_offload("download", "--all")
        self.assertEqual(result.returncode, 0, result.stderr)
        said = self.hook_said()
        self.assertIsNotNone(said, "the command did not run: " + result.stderr)
        self.assertEqual(said["argv"], ["two words"])
        self.assertEqual({key: said["env"].get(key) for key in
                          ("KELPY_FOLDERS", "KELPY_RECORDINGS", "KELPY_SAFE")},
                         {"KELPY_FOLDERS": self.folder,
                          "KELPY_RECORDINGS": "3", "KELPY_SAFE": "1"})
        # The batch's own report, written before the command runs.
        report = said["env"].get("KELPY_REPORT", "")
        self.assertEqual(os.path.dirname(report), os.path.join(self.folder, "ascmhl"))
        self.assertTrue(report.endswith("_report.html") and os.path.isfile(report), report)
        self.assertEqual(result.stderr.splitlines()[-4:], [
            "The command after the offload, %s, ended with status 0." % sys.executable,
            "Its last lines of output:", "  hook line one", "  hook line two"])

    def test_json_and_a_failing_command_leaves_the_status(self):
        result, document = self.run_json("download", "--all",
                                         env=self.environment(HOOK_STATUS="4"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(document["afterCommand"], {
            "program": sys.executable, "status": "exited", "exitCode": 4,
            "lastLines": ["hook line one", "hook line two"],
            "text": "The command after the offload, %s, ended with status 4." % sys.executable})

    def test_not_run_while_a_recording_is_not_safe(self):
        result, document = self.run_json("download", "A0001.MP4")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsNone(self.hook_said(), "the command ran with recordings not safe")
        not_run = ("The command after the offload is not run: not every recording of the card "
                   "is safe.")
        self.assertEqual(document["afterCommand"]["status"], "notRun")
        self.assertIn(not_run, result.stderr.splitlines())
        # Once the rest is safe too, it runs.
        self.assertEqual(self.run_offload("download", "A0002.MP4", "A0003.MP4").returncode, 0)
        self.assertIsNotNone(self.hook_said())

    def test_a_program_that_cannot_start_is_said(self):
        with open(self.config, "a", encoding="utf-8") as f:
            f.write("after_command=%s\n" % os.path.join(self.base, "no-such-hook"))
        result, document = self.run_json("download", "--all")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(document["afterCommand"]["status"], "notStarted")
        self.assertTrue(result.stderr.splitlines()[-1].startswith(
            "The command after the offload, %s, could not be started: "
            % os.path.join(self.base, "no-such-hook")), result.stderr)

    def test_a_command_that_does_not_split_is_refused(self):
        with open(self.config, "a", encoding="utf-8") as f:
            f.write("after_command=upload | mail\n")
        result = self.run_offload("download", "--all")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("download/after_command must be a program and its arguments", result.stderr)
        self.assertEqual(self.fetches(), [])


class AfterCommandFailureTest(AfterCommandCase):
    simulator_args = ("--recording-fault", "A0002.MP4=short-length")

    def test_not_run_after_a_batch_with_a_failure(self):
        result, document = self.run_json("download", "--all")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIsNone(self.hook_said(), "the command ran after a failure")
        self.assertEqual(document["afterCommand"]["status"], "notRun")


class AfterCommandNamesTest(AfterCommandCase):
    card = {"$(touch made-by-dollar).MP4": recording(3000, 1),
            "`touch made-by-backtick`.MP4": recording(4000, 2),
            "x|touch made-by-pipe&.MP4": recording(5000, 3)}

    def test_card_names_never_reach_a_shell(self):
        result = subprocess.run([PROGRAM, "--config", self.config, "download", "--all"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=RUN_S, env=self.environment(), cwd=self.base)
        self.assertEqual(result.returncode, 0, result.stderr)
        said = self.hook_said()
        self.assertIsNotNone(said, result.stderr)
        self.assertEqual(said["cwd"], self.base)
        for name in self.card:
            self.assertEqual(self.stored(name), self.card[name])
        for where in (self.base, self.folder, os.environ["HOME"]):
            for made in ("made-by-dollar", "made-by-backtick", "made-by-pipe"):
                self.assertFalse(os.path.exists(os.path.join(where, made)), made + " in " + where)
        self.assertFalse(any("touch" in value for value in said["env"].values()),
                         "a card name is in the command's environment")
        self.assertEqual(said["argv"], ["two words"])


class BinaryTest(unittest.TestCase):

    def test_links_no_display_library(self):
        libraries = subprocess.run(["ldd", PROGRAM], capture_output=True, text=True,
                                   timeout=RUN_S).stdout
        self.assertIn("Qt", libraries.replace("libQt", "Qt"))
        for name in ("Gui", "Widgets"):
            self.assertNotRegex(libraries, r"libQt\dC?%s" % name)


class DiveFolderTest(JsonCase):
    """download/folder_template: each download into a folder of its own under
    the download folder and the backup folder, named with --job."""

    TEMPLATE = "{date}_{job}/DIVE{dive}"

    def setUp(self):
        super().setUp()
        self.backup = os.path.join(self.base, "backup")
        os.makedirs(self.backup)
        self.config = self.write_config(self.camera.port, "dive.ini", self.backup)
        with open(self.config, "a", encoding="ascii") as f:
            f.write("folder_template=%s\n" % self.TEMPLATE)

    def days(self):
        # Around midnight the download may name either day.
        return {time.strftime("%Y-%m-%d"), time.strftime("%Y-%m-%d", time.localtime(time.time() + 60))}

    def test_job_needed(self):
        result = self.run_offload("download", "--all")
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("the setting download/folder_template uses {job}: give the job code with "
                      "--job CODE", result.stderr)
        self.assertEqual(self.fetches(), [], "a download without its job code fetched")
        self.assertFalse(os.path.exists(self.folder), "the download folder was made")

    def test_dive_folders(self):
        days = self.days()
        result, document = self.run_json("download", "--all", "--job", "NORTH/7")
        self.assertEqual(result.returncode, 0, result.stderr)
        dive = document["diveFolder"]
        self.assertIn(dive, {day + "_NORTH-7/DIVE01" for day in days}, document)
        self.assertEqual(document["job"], "NORTH/7")
        files = self.by_name(document)
        for name, data in self.card.items():
            self.assertTrue(files[name]["safe"], files[name])
            self.assertEqual([f["folder"] for f in files[name]["folders"]],
                             [os.path.join(root, dive) + "/" for root in (self.folder, self.backup)])
            for root in (self.folder, self.backup):
                with open(os.path.join(root, dive, name), "rb") as f:
                    self.assertEqual(f.read(), data, name)
        for root in (self.folder, self.backup):
            self.assertTrue(os.path.isdir(os.path.join(root, dive, "ascmhl")),
                            root + ": the dive folder has no history of its own")
            self.assertFalse(os.path.exists(os.path.join(root, "ascmhl")),
                             root + ": a history outside the dive folder")
            result = self.run_offload("verify", os.path.join(root, dive))
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The card-wide questions count the copies in the dive folders.
        result, document = self.run_json("list")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.check_figures(document, len(self.card), 0)
        # The second dive of the day, said in the lines: what the first dive's
        # folders hold safe is not fetched again.
        fetched = len(self.fetches(at_least=len(self.card)))
        result = self.run_offload("download", "--all", "--job=NORTH/7")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        second = dive[:-2] + "02"
        lines = result.stdout.splitlines()
        self.assertIn("Dive folder: " + second, lines, result.stdout)
        for name in self.card:
            self.assertIn("%s: already safe in %s" % (name, dive), lines, result.stdout)
            self.assertFalse(os.path.exists(os.path.join(self.backup, second, name)), name)
        self.assertEqual(len(self.fetches()), fetched, "a recording safe in the first dive was fetched")


if __name__ == "__main__":
    unittest.main()


class WatchTest(OffloadCase):
    """watch: the camera waited for, what is not safe yet offloaded by itself,
    the verdict said, and a stop by signal as a cancel."""

    # Requests that would change the card.
    CARD_CHANGES = r"deletefile\.cgi|deleteallfiles\.cgi|-format"

    def read_lines_until(self, stream, wanted, timeout=RUN_S):
        """The lines of stream up to and with the first that wanted matches."""
        lines = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            line = stream.readline()
            if not line:
                break
            lines.append(line.rstrip("\n"))
            if wanted(lines[-1]):
                return lines
        self.fail("no such line came; got %r" % lines)

    def test_once_offloads_only_what_is_not_safe(self):
        self.assertEqual(self.run_offload("download", "A0002.MP4").returncode, 0)
        result = self.run_offload("watch", "--once")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The one already safe is not fetched again; the others are, the last
        # listed first.
        self.assertEqual(len(self.fetches("A0002.MP4", 1)), 1)
        order = [re.search(r"100PELAG/(\S+)", line).group(1) for line in self.fetches(at_least=3)]
        self.assertEqual(order, ["A0002.MP4", "A0003.MP4", "A0001.MP4"])
        for name, data in self.card.items():
            self.assertEqual(self.stored(name), data, name)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "Offloading 2 recordings that are not safe yet")
        self.assertEqual(sorted(lines[1:3]), ["A0001.MP4: downloaded", "A0003.MP4: downloaded"])
        self.assertEqual(lines[3], "Safe to format: 3 of 3 \u00b7 Downloaded 2 of 2")
        self.assertEqual(len(lines), 4, lines)
        self.assertIn("Waiting for the camera at 127.0.0.1:%d\u2026" % self.camera.port,
                      result.stderr.splitlines())
        # It never changes the card.
        self.assertEqual(self.camera.requests(self.CARD_CHANGES), [])
        # A card already safe: nothing fetched, the verdict said, status 0.
        again = self.run_offload("watch", "--once")
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual(again.stdout.splitlines(), [
            "Every recording on the card is safe: nothing to offload.",
            "Safe to format: 3 of 3"])
        self.assertEqual(len(self.fetches(at_least=3)), 3)

    def test_once_with_a_failed_file_is_1(self):
        self.camera.command("recording-fault A0002.MP4 short-length")
        result = self.run_offload("watch", "--once")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertRegex(result.stdout.splitlines()[-1], r"^1 of 3 not safe")

    def test_json_is_refused(self):
        result = self.run_offload("watch", "--json")
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertEqual(result.stderr.splitlines()[0], "kelpy-offload: unknown option: --json")

    def test_sigterm_ends_it_while_it_waits_for_the_next_card(self):
        program = self.start_offload("watch")
        self.addCleanup(lambda: program.poll() is None and program.kill())
        # The first card is done, then it waits for the camera to go.
        self.read_lines_until(program.stderr, lambda line: line.startswith(
            "Waiting for the next card"))
        self.assertEqual(len(self.fetches(at_least=3)), 3)
        program.send_signal(signal.SIGTERM)
        try:
            out, err = program.communicate(timeout=RUN_S)
        except subprocess.TimeoutExpired:
            program.kill()
            out, err = program.communicate()
        self.assertEqual(program.returncode, 143, out + err)
        self.assertEqual(out.splitlines()[-1], "Safe to format: 3 of 3 \u00b7 Downloaded 3 of 3")
        # Still there, the camera brought no new card: nothing fetched twice.
        self.assertEqual(len(self.fetches()), 3)

    def test_sigterm_cancels_its_batch(self):
        with open(os.path.join(self.camera.card_dir, "B0009.MP4"), "wb") as f:
            f.write(recording(SLOW_BYTES, 6))
        self.camera.command("tether rate " + SLOW_RATE)
        program = self.start_offload("watch")
        self.addCleanup(lambda: program.poll() is None and program.kill())
        self.wait_for_part(SLOW_BYTES // 10)
        sent = time.monotonic()
        program.send_signal(signal.SIGTERM)
        try:
            out, err = program.communicate(timeout=RUN_S)
        except subprocess.TimeoutExpired:
            program.kill()
            out, err = program.communicate()
        took = time.monotonic() - sent
        self.assertEqual(program.returncode, 143, out + err)
        self.assertLess(took, CANCEL_LIMIT_S, "watch took %.2f s to end" % took)
        # The batch's lines and its cancelled summary are said; the part stays.
        self.assertEqual(out.splitlines()[0], "Offloading 4 recordings that are not safe yet")
        self.assertIn("B0009.MP4: cancelled", out.splitlines())
        self.assertRegex(out.splitlines()[-1], r"^4 of 4 not safe.*cancelled")
        self.assertEqual(len(self.parts()), 1, self.parts())
        self.assertIsNone(self.stored("B0009.MP4"))

    def test_sigterm_ends_it_while_no_camera_answers(self):
        self.config = self.write_config(DEAD_PORT, "dead.ini")
        program = self.start_offload("watch", "--once")
        self.addCleanup(lambda: program.poll() is None and program.kill())
        self.read_lines_until(program.stderr, lambda line: line.startswith(
            "Waiting for the camera at 127.0.0.1:%d" % DEAD_PORT))
        program.send_signal(signal.SIGTERM)
        out, err = program.communicate(timeout=RUN_S)
        self.assertEqual(program.returncode, 143, out + err)
        self.assertEqual(out, "")

    def test_next_card_when_the_camera_comes_back(self):
        program = self.start_offload("watch")
        self.addCleanup(lambda: program.poll() is None and program.kill())
        self.read_lines_until(program.stderr, lambda line: line.startswith(
            "Waiting for the next card"))
        # The camera goes (it answers nothing), a recording is added, and it
        # comes back: the new one alone is fetched.
        self.camera.command("camera-fault silent")
        self.read_lines_until(program.stderr, lambda line: line.startswith(
            "Waiting for the camera at"))
        with open(os.path.join(self.camera.card_dir, "A0004.MP4"), "wb") as f:
            f.write(recording(4000, 9))
        self.camera.command("camera-fault none")
        self.read_lines_until(program.stderr, lambda line: line.startswith(
            "Waiting for the next card"))
        self.assertEqual(len(self.fetches("A0004.MP4", 1)), 1)
        self.assertEqual(len(self.fetches(at_least=4)), 4)
        program.send_signal(signal.SIGINT)
        out, err = program.communicate(timeout=RUN_S)
        self.assertEqual(program.returncode, 130, out + err)
        self.assertIn("Offloading 1 recording that is not safe yet", out.splitlines())
        self.assertEqual(self.stored("A0004.MP4"), recording(4000, 9))
