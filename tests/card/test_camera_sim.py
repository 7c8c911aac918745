"""The bench simulator's camera: reply bytes, downloads, faults and samples.

Run by CTest with tools/ on PYTHONPATH; talks only to 127.0.0.1."""

import contextlib
import io
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from benchsim import camera, tether

IO_TIMEOUT_S = 10
SILENT_CHECK_S = 0.5  # how long a silent server is listened to for a stray byte
# A throttled download may take this much longer than size / rate on a loaded
# machine, and may come ahead of the rate by the tether's burst and a piece.
RATE_SLOWER_MAX = 1.3
RATE_AHEAD_S = 0.05
RATE_AHEAD_BYTES = 64 * 1024
# What may still arrive after a cut: the piece on its way and kernel buffers.
CUT_IN_FLIGHT_MAX = 16 * 1024
CGI = "/cgi-bin/hi3510/"

# The card used by most tests: three recordings with known bytes and times.
CARD = {
    "20261218_101530.MP4": (b"first recording " * 1000, (2026, 12, 18, 10, 15, 30)),
    "20261218_101720.MP4": (bytes(range(256)) * 300, (2026, 12, 18, 10, 17, 20)),
    "A.MP4": (b"x" * 100, (2027, 1, 2, 3, 4, 5)),
}


def setUpModule():
    # Run only under tests/isolate.sh, and keep every file under its HOME.
    home = os.environ.get("HOME", "")
    if not os.path.basename(home).startswith("kelpy-test."):
        raise RuntimeError("tests must run under tests/isolate.sh")
    tempfile.tempdir = home


def mtime(parts):
    return time.mktime(parts + (0, 0, -1))


def exchange(port, request: bytes, timeout=IO_TIMEOUT_S) -> bytes:
    """Sends one request and reads until the server closes the connection."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request)
        data = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                return data
            data += piece


def request_bytes(target: str, host: str, extra: str = "") -> bytes:
    return f"GET {target} HTTP/1.1\r\nHost:{host}\r\n{extra}Connection:close\r\n\r\n".encode()


def get(port, target: str, host=None, extra: str = "", timeout=IO_TIMEOUT_S) -> bytes:
    return exchange(port, request_bytes(target, host or f"127.0.0.1:{port}", extra), timeout)


def split_reply(raw: bytes):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return lines[0], fields, body


def wait_for(condition, timeout=IO_TIMEOUT_S):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.02)
    return True


def dechunk(body: bytes) -> bytes:
    out = b""
    while True:
        size_line, _, body = body.partition(b"\r\n")
        size = int(size_line, 16)
        if size == 0:
            return out
        out += body[:size]
        assert body[size : size + 2] == b"\r\n", "chunk not followed by CR LF"
        body = body[size + 2 :]


class CameraTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.card = os.path.join(self.tmp.name, "card")
        os.mkdir(self.card)
        for name, (data, when) in CARD.items():
            path = os.path.join(self.card, name)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (mtime(when), mtime(when)))
        self.log = io.StringIO()
        self.tether = tether.Tether()
        self.camera = camera.CameraServer("127.0.0.1", 0, self.card, tether=self.tether)
        self.port = self.camera.start()

    def tearDown(self):
        self.camera.stop()
        self.tmp.cleanup()

    def reply(self, target, **kw):
        with contextlib.redirect_stdout(self.log):
            return split_reply(get(self.port, target, **kw))

    def test_cgi_replies_byte_for_byte(self):
        cases = [
            ("count", CGI + "getfilecount.cgi?", b'var count="3";\r\n'),
            (
                "list of all",
                CGI + "getfilelist.cgi?&-start=1&-end=3",
                b"sd/DCIM/100PELAG/20261218_101530.MP4;sd/DCIM/100PELAG/20261218_101720.MP4;"
                b"sd/DCIM/100PELAG/A.MP4;\r\n",
            ),
            (
                "list of two",
                CGI + "getfilelist.cgi?&-start=1&-end=2",
                b"sd/DCIM/100PELAG/20261218_101530.MP4;sd/DCIM/100PELAG/20261218_101720.MP4;\r\n",
            ),
            (
                "info",
                CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/20261218_101720.MP4",
                b'var create="20261218101720";var size="76800";var time="0";\r\n',
            ),
            (
                "info, absolute URL",
                f"http://127.0.0.1:{self.port}{CGI}getfileinfo.cgi?&-name=sd/DCIM/100PELAG/A.MP4",
                b'var create="20270102030405";var size="100";var time="0";\r\n',
            ),
        ]
        for label, target, expected in cases:
            with self.subTest(label):
                status, fields, body = self.reply(target)
                self.assertEqual(status, "HTTP/1.1 200 OK")
                self.assertEqual(body, expected)
                self.assertEqual(fields.get("content-length"), str(len(expected)))
        self.assertIn(f"camera: GET {CGI}getfilecount.cgi? -> 200 16\n", self.log.getvalue())

    def test_info_duration_follows_the_length(self):
        path = os.path.join(self.card, "LONG.MP4")
        with open(path, "wb") as f:
            f.truncate(camera.BYTES_PER_SECOND * 95)
        _, _, body = self.reply(CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/LONG.MP4")
        self.assertIn(f'var size="{camera.BYTES_PER_SECOND * 95}";var time="95";'.encode(), body)

    def test_empty_card(self):
        camera._empty_folder(self.card)
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="0";\r\n')
        self.assertEqual(self.reply(CGI + "getfilelist.cgi?&-start=1&-end=0")[2], b"\r\n")

    def test_delete_one_really_deletes(self):
        status, _, body = self.reply(CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/A.MP4")
        self.assertEqual((status, body), ("HTTP/1.1 200 OK", camera.SUCCESS))
        self.assertEqual(camera.recordings(self.card), ["20261218_101530.MP4", "20261218_101720.MP4"])
        self.assertIn("camera: deleted A.MP4\n", self.log.getvalue())
        status, _, _ = self.reply(CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/A.MP4")
        self.assertEqual(status, "HTTP/1.1 404 Not Found", "a second delete of the same file")

    def test_delete_all_and_format_empty_the_card(self):
        for label, target, line in [
            ("delete all", CGI + "deleteallfiles.cgi?", "camera: deleted all\n"),
            ("format", CGI + "sdcommand.cgi?-format&-partition=1", "camera: formatted\n"),
        ]:
            with self.subTest(label):
                with open(os.path.join(self.card, "B.MP4"), "wb") as f:
                    f.write(b"b")
                status, fields, body = self.reply(target)
                self.assertEqual(status, "HTTP/1.1 200 OK")
                self.assertEqual(body, b"Success\r\n")
                self.assertEqual(fields.get("content-length"), "9")
                self.assertEqual(os.listdir(self.card), [])
                self.assertIn(line, self.log.getvalue())

    def test_download_as_the_program_asks(self):
        name = "20261218_101530.MP4"
        # The download thread's request: absolute URL, no space after the colons.
        request = (
            f"GET http://127.0.0.1:{self.port}/sd/DCIM/100PELAG/{name} HTTP/1.1\r\n"
            "Accept:text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8\r\n"
            "User-Agent:Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537(KHTML, like Gecko) "
            "Chrome/47.0.2526Safari/537.36\r\n"
            f"Host:127.0.0.1:{self.port}\r\n"
            "Connection:close\r\n\r\n"
        ).encode()
        with contextlib.redirect_stdout(self.log):
            status, fields, body = split_reply(exchange(self.port, request))
        self.assertEqual(status, "HTTP/1.1 200 OK")
        self.assertEqual(fields.get("content-length"), str(len(CARD[name][0])))
        self.assertEqual(body, CARD[name][0])
        self.assertIn(f"/sd/DCIM/100PELAG/{name} -> 200 {len(CARD[name][0])}\n", self.log.getvalue())

    def ranged(self, name, header):
        return self.reply("/sd/DCIM/100PELAG/" + name, extra=f"Range: {header}\r\n")

    def test_ranges(self):
        name = "20261218_101720.MP4"
        data = CARD[name][0]
        size = len(data)
        # Range header, status, Content-Range, body.
        rows = [
            ("bytes=100-", 206, f"bytes 100-{size - 1}/{size}", data[100:]),
            ("bytes=100-199", 206, f"bytes 100-199/{size}", data[100:200]),
            ("bytes=0-0", 206, f"bytes 0-0/{size}", data[:1]),
            (f"bytes={size - 1}-", 206, f"bytes {size - 1}-{size - 1}/{size}", data[-1:]),
            ("bytes=70000-999999", 206, f"bytes 70000-{size - 1}/{size}", data[70000:]),
            ("bytes=-50", 206, f"bytes {size - 50}-{size - 1}/{size}", data[-50:]),
            ("BYTES = 10 - 19", 206, f"bytes 10-19/{size}", data[10:20]),
            (f"bytes={size}-", 416, f"bytes */{size}", b""),
            ("bytes=99999999999999999999-", 416, f"bytes */{size}", b""),
            # Not one satisfiable byte range: ignored, the whole file.
            ("bytes=0-1,5-6", 200, None, data),
            ("items=0-5", 200, None, data),
            ("bytes=200-100", 200, None, data),
            ("bytes=-", 200, None, data),
        ]
        for header, status, content_range, body in rows:
            with self.subTest(header):
                line, fields, got = self.ranged(name, header)
                self.assertEqual(line.split()[1], str(status), line)
                self.assertEqual(fields.get("content-range"), content_range)
                self.assertEqual(fields.get("content-length"), str(len(body)))
                self.assertEqual(fields.get("accept-ranges"), "bytes")
                self.assertEqual(got, body)
        self.assertIn(f"-> 206 {size - 100}\n", self.log.getvalue())
        self.assertEqual(self.ranged(name, f"bytes={size}-")[0], "HTTP/1.1 416 Range Not Satisfiable")
        _, fields, _ = self.reply(CGI + "getfilecount.cgi?", extra="Range: bytes=2-\r\n")
        self.assertNotIn("content-range", fields, "CGI replies are not ranged")

    def test_range_modes(self):
        name = "20261218_101720.MP4"
        data = CARD[name][0]
        size = len(data)
        # Mode, Range header, status, Content-Range, body.
        rows = [
            ("ignore", "bytes=100-", 200, None, data),
            ("ignore", f"bytes={size}-", 200, None, data),
            ("wrong", "bytes=100-", 206, f"bytes 50-{size - 51}/{size}", data[50 : size - 50]),
            ("wrong", "bytes=0-9", 206, f"bytes 1-10/{size}", data[1:11]),
            ("wrong", f"bytes={size}-", 416, f"bytes */{size}", b""),
            ("honour", "bytes=100-", 206, f"bytes 100-{size - 1}/{size}", data[100:]),
        ]
        for mode, header, status, content_range, body in rows:
            with self.subTest(mode=mode, range=header):
                self.camera.set_range_mode(mode)
                line, fields, got = self.ranged(name, header)
                self.assertEqual(line.split()[1], str(status), line)
                self.assertEqual(fields.get("content-range"), content_range)
                self.assertEqual(fields.get("content-length"), str(len(body)))
                self.assertEqual(fields.get("accept-ranges"), None if mode == "ignore" else "bytes",
                                 "a camera that ignores ranges does not offer them")
                self.assertEqual(got, body)
        with self.assertRaises(ValueError):
            self.camera.set_range_mode("sometimes")

    def add_recording(self, name, size) -> bytes:
        data = os.urandom(size)
        with open(os.path.join(self.card, name), "wb") as f:
            f.write(data)
        return data

    def start_get(self, target, timeout=IO_TIMEOUT_S):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
        self.addCleanup(s.close)
        s.sendall(request_bytes(target, "x"))
        return s

    def test_tether_rate_holds_piece_by_piece(self):
        # Size, rate: a fast rate in big pieces, a slow one in the smallest.
        for size, rate in [(4_000_000, 4_000_000), (100_000, 200_000)]:
            with self.subTest(rate=rate):
                data = self.add_recording("RATE.MP4", size)
                self.tether.set_rate(rate)
                with contextlib.redirect_stdout(self.log):
                    started = time.monotonic()
                    s = self.start_get("/sd/DCIM/100PELAG/RATE.MP4")
                    got = b""
                    while True:
                        piece = s.recv(65536)
                        if not piece:
                            break
                        got += piece
                        elapsed = time.monotonic() - started
                        ahead = len(got) - rate * elapsed
                        self.assertLess(ahead, rate * RATE_AHEAD_S + RATE_AHEAD_BYTES,
                                        f"{len(got)} B after {elapsed:.3f} s: ahead of the rate")
                elapsed = time.monotonic() - started
                self.assertEqual(split_reply(got)[2], data)
                self.assertLess(elapsed, RATE_SLOWER_MAX * size / rate,
                                f"{size} bytes at {rate} B/s took {elapsed:.3f} s")
        self.tether.set_rate(0)
        started = time.monotonic()
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/RATE.MP4")[2], data)
        self.assertLess(time.monotonic() - started, size / rate, "rate 0 is unlimited")

    def test_tether_cut_silences_and_restore_resumes(self):
        data = self.add_recording("CUT.MP4", 600_000)
        self.tether.set_rate(1_000_000)  # kernel buffers stay empty: the cut is sharp
        with contextlib.redirect_stdout(self.log):
            first = self.start_get("/sd/DCIM/100PELAG/CUT.MP4")
            got = b""
            while len(got) < 100_000:
                piece = first.recv(65536)
                self.assertTrue(piece, "the download ended early")
                got += piece
            self.tether.set_cut(True)
            at_cut = len(got)
            first.settimeout(SILENT_CHECK_S)
            with self.assertRaises(socket.timeout, msg="bytes keep coming through a cut"):
                while True:
                    piece = first.recv(65536)
                    self.assertTrue(piece, "a cut closed the connection")
                    got += piece
            self.assertLess(len(got) - at_cut, CUT_IN_FLIGHT_MAX, "bytes came through the cut")
            # A new connection waits in the backlog: connected, but unanswered.
            second = self.start_get(CGI + "getfilecount.cgi?", timeout=SILENT_CHECK_S)
            with self.assertRaises(socket.timeout, msg="a cut camera answered a new connection"):
                second.recv(1)

            self.tether.set_cut(False)
            first.settimeout(IO_TIMEOUT_S)
            second.settimeout(IO_TIMEOUT_S)
            while True:
                piece = first.recv(65536)
                if not piece:
                    break
                got += piece
            reply = b""
            while piece := second.recv(65536):
                reply += piece
        self.assertEqual(split_reply(got)[2], data, "the download resumed where it stopped")
        self.assertEqual(split_reply(reply)[2], b'var count="4";\r\n')

    def test_tether_delay_is_latency_not_a_slower_rate(self):
        data = self.add_recording("DELAY.MP4", 1_000_000)
        delay, rate = 0.2, 2_000_000
        self.tether.set_delay(delay)
        self.tether.set_rate(rate)
        with contextlib.redirect_stdout(self.log):
            started = time.monotonic()
            s = self.start_get("/sd/DCIM/100PELAG/DELAY.MP4")
            got = s.recv(65536)
            first_byte = time.monotonic() - started
            while piece := s.recv(65536):
                got += piece
        elapsed = time.monotonic() - started
        self.assertEqual(split_reply(got)[2], data)
        # The request is held one delay, the reply comes one delay late.
        self.assertGreaterEqual(first_byte, 2 * delay * 0.95)
        self.assertLess(elapsed, RATE_SLOWER_MAX * (len(data) / rate + 2 * delay),
                        f"{elapsed:.3f} s: the delay slowed the transfer down")

    def test_names_cannot_leave_the_card(self):
        outside = os.path.join(self.tmp.name, "outside.txt")
        with open(outside, "wb") as f:
            f.write(b"keep")
        for target in [
            "/sd/DCIM/100PELAG/..%2Foutside.txt",
            "/sd/DCIM/100PELAG/../outside.txt",
            CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/../outside.txt",
            CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/..%2Foutside.txt",
            CGI + "deletefile.cgi?&-name=/tmp/x",
        ]:
            with self.subTest(target):
                self.assertEqual(self.reply(target)[0], "HTTP/1.1 404 Not Found")
        self.assertTrue(os.path.exists(outside), "a name reached outside the card")
        self.assertEqual(len(camera.recordings(self.card)), 3)

    def test_faults(self):
        name = "20261218_101720.MP4"
        data = CARD[name][0]
        target = "/sd/DCIM/100PELAG/" + name
        for fault in ["none", "no-length", "chunked", "cut", "404", "slow"]:
            with self.subTest(fault):
                self.camera.set_fault(fault)
                status, fields, body = self.reply(target)
                if fault == "404":
                    self.assertEqual(status, "HTTP/1.1 404 Not Found")
                    continue
                self.assertEqual(status, "HTTP/1.1 200 OK")
                if fault == "no-length":
                    self.assertNotIn("content-length", fields)
                    self.assertEqual(body, data)
                elif fault == "chunked":
                    self.assertEqual(fields.get("transfer-encoding"), "chunked")
                    self.assertNotIn("content-length", fields)
                    self.assertEqual(dechunk(body), data)
                elif fault == "cut":
                    self.assertEqual(fields.get("content-length"), str(len(data)))
                    self.assertEqual(body, data[: len(data) // 2])
                else:
                    self.assertEqual(fields.get("content-length"), str(len(data)))
                    self.assertEqual(body, data)
        with self.assertRaises(ValueError):
            self.camera.set_fault("sometimes")

    def test_framing_faults_send_the_whole_body_after_a_bad_header(self):
        name = "20261218_101720.MP4"
        data = CARD[name][0]
        target = "/sd/DCIM/100PELAG/" + name
        lengths = {"length-negative": ["-6"], "length-text": ["crap"],
                   "length-huge": ["36893488147419103232"],
                   "length-twice": [str(len(data)), str(len(data) // 2)]}
        for fault, expected in lengths.items():
            with self.subTest(fault):
                self.camera.set_fault(fault)
                with contextlib.redirect_stdout(self.log):
                    raw = get(self.port, target)
                head, _, body = raw.partition(b"\r\n\r\n")
                found = re.findall(r"Content-Length: (\S+)", head.decode("latin-1"))
                self.assertEqual(found, expected)
                self.assertEqual(body, data, "the body follows whole, then the end")

    def test_broken_connections(self):
        name = "20261218_101720.MP4"
        data = CARD[name][0]
        request = f"GET /sd/DCIM/100PELAG/{name} HTTP/1.1\r\nHost:x\r\n\r\n".encode()
        for fault in ["reset", "stall", "endless-header", "endless-chunk"]:
            with self.subTest(fault):
                self.camera.set_fault(fault)
                s = socket.create_connection(("127.0.0.1", self.port), timeout=IO_TIMEOUT_S)
                self.addCleanup(s.close)
                got, end = b"", "closed"
                with contextlib.redirect_stdout(self.log):
                    s.sendall(request)
                    # Enough to see the fault; an endless reply never ends by itself.
                    while len(got) < 4 * len(data):
                        try:
                            piece = s.recv(65536)
                        except ConnectionResetError:
                            end = "reset"
                            break
                        except socket.timeout:
                            end = "silent"
                            break
                        if not piece:
                            break
                        got += piece
                        if fault == "stall" and len(got) >= len(data) // 2 + 60:
                            s.settimeout(SILENT_CHECK_S)
                    else:
                        end = "endless"
                    s.close()
                head = got.split(b"\r\n")
                if fault in ("reset", "stall"):
                    self.assertEqual(end, "reset" if fault == "reset" else "silent")
                    body = got.partition(b"\r\n\r\n")[2]
                    self.assertEqual(body, data[: len(data) // 2])
                elif fault == "endless-header":
                    self.assertEqual(end, "endless")
                    self.assertNotIn(b"\r\n\r\n", got)
                    self.assertTrue(head[1].startswith(b"X-Pad: aaaa"))
                else:
                    self.assertEqual(end, "endless")
                    self.assertIn(b"Transfer-Encoding: chunked", got)
                    self.assertEqual(got.partition(b"\r\n\r\n")[2].strip(b"0"), b"")

    def test_error_answers_every_script_and_changes_nothing(self):
        self.camera.set_fault("error")
        for target in [CGI + "getfilecount.cgi?", CGI + "deleteallfiles.cgi?",
                       CGI + "sdcommand.cgi?-format&-partition=1",
                       CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/A.MP4"]:
            with self.subTest(target):
                status, fields, body = self.reply(target)
                self.assertEqual(status, "HTTP/1.1 200 OK")
                self.assertEqual(body, b"Error\r\n")
        self.assertEqual(len(camera.recordings(self.card)), 3)
        # The recordings themselves are served as usual.
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/A.MP4")[2], CARD["A.MP4"][0])

    def test_slow_format_answers_late_and_formats(self):
        self.camera.set_fault("slow-format")
        started = time.monotonic()
        status, _, body = self.reply(CGI + "sdcommand.cgi?-format&-partition=1",
                                     timeout=camera.SLOW_FORMAT_S + IO_TIMEOUT_S)
        took = time.monotonic() - started
        self.assertEqual((status, body), ("HTTP/1.1 200 OK", b"Success\r\n"))
        self.assertGreaterEqual(took, camera.SLOW_FORMAT_S - 0.1)
        self.assertEqual(camera.recordings(self.card), [])
        # Only the format is slow.
        started = time.monotonic()
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="0";\r\n')
        self.assertLess(time.monotonic() - started, 1)

    def test_keep_open_sends_no_length_and_keeps_the_connection(self):
        self.camera.set_fault("keep-open")
        s = socket.create_connection(("127.0.0.1", self.port), timeout=SILENT_CHECK_S)
        self.addCleanup(s.close)
        with contextlib.redirect_stdout(self.log):
            s.sendall(b"GET /cgi-bin/hi3510/getfilecount.cgi? HTTP/1.1\r\nHost:x\r\n"
                      b"Connection:close\r\n\r\n")
            got = b""
            while not got.endswith(b'var count="3";\r\n'):
                piece = s.recv(4096)
                self.assertTrue(piece, "the camera closed the connection")
                got += piece
            with self.assertRaises(socket.timeout, msg="the camera sent more or closed"):
                s.recv(1)
        status, fields, _ = split_reply(got)
        self.assertEqual(status, "HTTP/1.1 200 OK")
        self.assertNotIn("content-length", fields)
        self.assertNotIn("connection", fields)

    def test_long_names_are_served(self):
        name = "DIVE_2026-12-18_reef_survey_" + "A" * 200 + ".MP4"
        self.assertEqual(len(name), 232)
        with open(os.path.join(self.card, name), "wb") as f:
            f.write(b"long")
        self.assertIn(b"sd/DCIM/100PELAG/" + name.encode() + b";",
                      self.reply(CGI + "getfilelist.cgi?&-start=1&-end=4")[2])
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/" + name)[2], b"long")
        self.assertEqual(
            self.reply(CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/" + name)[2], b"Success\r\n")
        self.assertNotIn(name, camera.recordings(self.card))

    def test_silent_answers_nothing_and_stop_ends_it(self):
        self.camera.set_fault("silent")
        s = socket.create_connection(("127.0.0.1", self.port), timeout=SILENT_CHECK_S)
        self.addCleanup(s.close)
        with contextlib.redirect_stdout(self.log):
            s.sendall(b"GET /cgi-bin/hi3510/getfilecount.cgi? HTTP/1.1\r\nHost:x\r\n\r\n")
            with self.assertRaises(socket.timeout, msg="a silent camera sent something"):
                s.recv(1)
            # stop() must close the silent connection and return.
            self.camera.stop()
        s.settimeout(IO_TIMEOUT_S)
        self.assertEqual(s.recv(1), b"", "stop() left the silent connection open")

    def test_late_body_sends_the_header_then_the_body_late(self):
        self.camera.set_fault("late-body")
        s = socket.create_connection(("127.0.0.1", self.port), timeout=IO_TIMEOUT_S)
        self.addCleanup(s.close)
        with contextlib.redirect_stdout(self.log):
            started = time.monotonic()
            s.sendall(request_bytes(CGI + "sdcommand.cgi?-format&-partition=1", "x"))
            got = b""
            while b"\r\n\r\n" not in got:
                piece = s.recv(4096)
                self.assertTrue(piece, "closed before the header ended")
                got += piece
            header_after = time.monotonic() - started
            while True:
                piece = s.recv(4096)
                if not piece:
                    break
                got += piece
            body_after = time.monotonic() - started
        status, fields, body = split_reply(got)
        self.assertEqual((status, fields.get("content-length"), body),
                         ("HTTP/1.1 200 OK", "9", b"Success\r\n"))
        self.assertLess(header_after, 1, "the header must come at once")
        self.assertGreaterEqual(body_after, camera.LATE_BODY_S - 0.1, "the body came early")
        self.assertEqual(camera.recordings(self.card), [], "the format did not happen")
        # Recordings are served at once.
        with open(os.path.join(self.card, "B.MP4"), "wb") as f:
            f.write(b"bbb")
        started = time.monotonic()
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/B.MP4")[2], b"bbb")
        self.assertLess(time.monotonic() - started, 1)

    def test_delete_empty_deletes_and_answers_nothing(self):
        self.camera.set_fault("delete-empty")
        status, fields, body = self.reply(CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/A.MP4")
        self.assertEqual((status, fields.get("content-length"), body), ("HTTP/1.1 200 OK", "0", b""))
        self.assertNotIn("A.MP4", camera.recordings(self.card))
        self.assertIn("camera: deleted A.MP4\n", self.log.getvalue())
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="2";\r\n')

    def test_odd_success_replies_change_nothing(self):
        # (fault, status line, bytes after the header)
        expected = {
            "success-nul": (b"HTTP/1.1 200 OK", b"Success\r\n\x00 and then some more text\r\n"),
            "success-500": (b"HTTP/1.1 500", b"Success\r\n"),
            "success-500-tab": (b"HTTP/1.1 500\tInternal", b"Success\r\n"),
            "success-huge-chunk": (b"HTTP/1.1 200 OK", b"FFFFFFFFFF\r\n9\r\nSuccess\r\n0\r\n\r\n"),
        }
        targets = [CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/A.MP4", CGI + "deleteallfiles.cgi?",
                   CGI + "sdcommand.cgi?-format&-partition=1"]
        for fault, (status_line, rest) in expected.items():
            self.camera.set_fault(fault)
            for target in targets:
                with self.subTest(fault=fault, target=target):
                    with contextlib.redirect_stdout(self.log):
                        raw = get(self.port, target)
                    head, _, body = raw.partition(b"\r\n\r\n")
                    lines = head.split(b"\r\n")
                    self.assertEqual(lines[0], status_line)
                    self.assertEqual(body, rest)
                    if fault == "success-huge-chunk":
                        self.assertIn(b"Transfer-Encoding: chunked", lines)
                    else:
                        self.assertIn(b"Content-Length: %d" % len(rest), lines)
                    self.assertEqual(len(camera.recordings(self.card)), 3, "the card changed")
            # Everything else as usual.
            self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="3";\r\n')
            self.assertEqual(self.reply("/sd/DCIM/100PELAG/A.MP4")[2], CARD["A.MP4"][0])
        self.assertNotIn("deleted", self.log.getvalue())
        self.assertNotIn("formatted", self.log.getvalue())

    def read_endless(self, target, enough):
        """Reads a reply until enough bytes came (then closes) or it ends:
        the bytes and how it ended ("enough", "closed" or "reset")."""
        s = socket.create_connection(("127.0.0.1", self.port), timeout=IO_TIMEOUT_S)
        got, end = bytearray(), "closed"
        try:
            s.sendall(request_bytes(target, "x"))
            while len(got) < enough:
                try:
                    piece = s.recv(1 << 20)
                except ConnectionResetError:
                    end = "reset"
                    break
                if not piece:
                    break
                got += piece
            else:
                end = "enough"
        finally:
            s.close()
        return bytes(got), end

    def test_endless_bodies_start_with_the_file_and_never_end(self):
        name = "20261218_101720.MP4"
        data = CARD[name][0]
        target = "/sd/DCIM/100PELAG/" + name
        enough = 8 * len(data) + 4096
        ways = [("fault", "endless-body"), ("fault", "endless-chunk-huge"),
                ("recording", "endless-body"), ("recording", "endless-chunk-huge")]
        for way, fault in ways:
            with self.subTest(way=way, fault=fault):
                if way == "fault":
                    self.camera.set_fault(fault)
                else:
                    self.camera.set_fault("none")
                    self.camera.set_recording_fault(name, fault)
                with contextlib.redirect_stdout(self.log):
                    got, end = self.read_endless(target, enough)
                    # The info tells the true size.
                    info = self.reply(CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/" + name)[2]
                    # With a recording's own fault, the others are whole.
                    other = self.reply("/sd/DCIM/100PELAG/A.MP4") if way == "recording" else None
                self.assertEqual(end, "enough", "an endless body ended")
                status, fields, body = split_reply(got)
                self.assertEqual(status, "HTTP/1.1 200 OK")
                self.assertNotIn("content-length", fields)
                if fault == "endless-chunk-huge":
                    self.assertEqual(fields.get("transfer-encoding"), "chunked")
                    size_line, _, body = body.partition(b"\r\n")
                    self.assertEqual(size_line, b"7FFFFFFFFFFFFFFF")
                self.assertTrue(body.startswith(data), "the body does not start with the file")
                self.assertIn(f'var size="{len(data)}";'.encode(), info)
                if way == "recording":
                    self.assertEqual(other[2], CARD["A.MP4"][0])
                self.camera.set_recording_fault(name, "none")
        # A client that stops reading ends the reply: its log line comes.
        self.assertTrue(
            wait_for(lambda: self.log.getvalue().count(f"GET {target} -> 200 ") == len(ways)),
            "an endless reply went on after its client closed:\n" + self.log.getvalue())

    def test_endless_body_stops_at_its_bound_with_a_reset(self):
        self.camera.set_fault("endless-body")
        bound = 1 << 20
        saved = camera.ENDLESS_BODY_BYTES
        camera.ENDLESS_BODY_BYTES = bound
        self.addCleanup(setattr, camera, "ENDLESS_BODY_BYTES", saved)
        with contextlib.redirect_stdout(self.log):
            got, end = self.read_endless("/sd/DCIM/100PELAG/A.MP4", 4 * bound)
        self.assertEqual(end, "reset", "the end of an endless body must not look like a whole one")
        self.assertEqual(len(got.partition(b"\r\n\r\n")[2]), bound)
        self.assertIn(f"endless body stopped after {bound} bytes (reset)", self.log.getvalue())

    def test_recording_faults(self):
        name = "SIZED.MP4"
        data = bytes(range(250)) * 20
        self.assertEqual(len(data), 5000)
        with open(os.path.join(self.card, name), "wb") as f:
            f.write(data)
        info_target = CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/" + name

        self.camera.set_recording_fault(name, "info-size-zero")
        self.assertIn(b'var size="0";', self.reply(info_target)[2])
        status, fields, body = self.reply("/sd/DCIM/100PELAG/" + name)
        self.assertEqual((fields.get("content-length"), body), ("5000", data))
        self.assertIn(b'var size="100";',
                      self.reply(CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/A.MP4")[2],
                      "another recording's info changed")

        self.camera.set_recording_fault(name, "short-length")
        self.assertIn(b'var size="5000";', self.reply(info_target)[2])
        status, fields, body = self.reply("/sd/DCIM/100PELAG/" + name)
        self.assertEqual((status, fields.get("content-length"), body),
                         ("HTTP/1.1 200 OK", "3000", data), "3000 announced, 5000 sent, closed")

        self.camera.set_recording_fault("20261218_101720.MP4", "refuse-delete")
        outcomes = {}
        for victim in ["20261218_101530.MP4", "20261218_101720.MP4", "A.MP4"]:
            with contextlib.redirect_stdout(self.log):
                try:
                    raw = get(self.port, CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/" + victim)
                    outcomes[victim] = split_reply(raw)[2]
                except ConnectionResetError:
                    outcomes[victim] = "reset"
        self.assertEqual(outcomes, {"20261218_101530.MP4": b"Success\r\n",
                                    "20261218_101720.MP4": "reset", "A.MP4": b"Success\r\n"})
        self.assertEqual(camera.recordings(self.card), ["20261218_101720.MP4", name])
        self.assertIn("camera: refused to delete 20261218_101720.MP4 (reset)\n", self.log.getvalue())

        self.camera.set_recording_fault(name, "none")
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/" + name)[1].get("content-length"), "5000")
        with self.assertRaises(ValueError):
            self.camera.set_recording_fault(name, "sometimes")


# The card of part files beside their recordings: name -> bytes.
PART_CARD = {
    "A.MP4": b"A" * 1000,
    ".A.MP4.1000.part": b"a" * 1000,
    "B.MP4": b"B" * 1000,
    ".B.MP4.1000.part": b"b" * 400,
}
# Names that are not UTF-8 and one that is (U+FFFD): bytes -> content.
BYTE_NAMES = {b"\xff.MP4": b"ff file", b"\xef\xbf\xbd.MP4": b"replacement character file",
              b"caf\xe9.MP4": b"latin-1 file"}


class CardNamesTest(unittest.TestCase):
    """Cards whose names a camera holds but a simple server would not serve."""

    def start(self, files, list_hidden):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.card = os.path.join(self.tmp.name, "card")
        os.mkdir(self.card)
        for name, data in files.items():
            with open(os.path.join(os.fsencode(self.card), os.fsencode(name)), "wb") as f:
                f.write(data)
        self.log = io.StringIO()
        self.camera = camera.CameraServer("127.0.0.1", 0, self.card, list_hidden=list_hidden)
        self.port = self.camera.start()
        self.addCleanup(self.camera.stop)

    def reply(self, target):
        with contextlib.redirect_stdout(self.log):
            return split_reply(get(self.port, target))

    def test_part_file_names_are_recordings_with_list_hidden(self):
        self.start(PART_CARD, list_hidden=True)
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="4";\r\n')
        self.assertEqual(
            self.reply(CGI + "getfilelist.cgi?&-start=1&-end=4")[2],
            b"sd/DCIM/100PELAG/.A.MP4.1000.part;sd/DCIM/100PELAG/.B.MP4.1000.part;"
            b"sd/DCIM/100PELAG/A.MP4;sd/DCIM/100PELAG/B.MP4;\r\n")
        for name, data in PART_CARD.items():
            with self.subTest(name):
                info = self.reply(CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/" + name)[2]
                self.assertIn(f'var size="{len(data)}";'.encode(), info)
                self.assertEqual(self.reply("/sd/DCIM/100PELAG/" + name)[2], data)
        self.assertEqual(
            self.reply(CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/.B.MP4.1000.part")[2],
            b"Success\r\n")
        self.assertEqual(sorted(os.listdir(self.card)), [".A.MP4.1000.part", "A.MP4", "B.MP4"])

    def test_dot_names_are_hidden_without_list_hidden(self):
        self.start(PART_CARD, list_hidden=False)
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="2";\r\n')
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/.A.MP4.1000.part")[0],
                         "HTTP/1.1 404 Not Found")

    def test_names_that_are_not_utf8_are_served_by_their_bytes(self):
        self.start({os.fsdecode(n): d for n, d in BYTE_NAMES.items()}, list_hidden=False)
        listing = self.reply(CGI + "getfilelist.cgi?&-start=1&-end=3")[2]
        self.assertEqual(listing, b"sd/DCIM/100PELAG/caf\xe9.MP4;sd/DCIM/100PELAG/\xef\xbf\xbd.MP4;"
                                  b"sd/DCIM/100PELAG/\xff.MP4;\r\n", "listed by their bytes")
        for name, data in BYTE_NAMES.items():
            escaped = urllib.parse.quote_from_bytes(name)
            with self.subTest(name=name):
                self.assertEqual(self.reply("/sd/DCIM/100PELAG/" + escaped)[2], data)
                info = self.reply(CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/" + escaped)[2]
                self.assertIn(f'var size="{len(data)}";'.encode(), info)
                # Sent raw, the bytes find the same file.
                with contextlib.redirect_stdout(self.log):
                    raw = exchange(self.port, b"GET /sd/DCIM/100PELAG/" + name
                                   + b" HTTP/1.1\r\nHost:x\r\nConnection:close\r\n\r\n")
                self.assertEqual(split_reply(raw)[2], data)
        self.assertEqual(self.reply(CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/%EF%BF%BD.MP4")[2],
                         b"Success\r\n")
        self.assertEqual(sorted(os.listdir(os.fsencode(self.card))), [b"caf\xe9.MP4", b"\xff.MP4"],
                         "the delete took another file")
        log = self.log.getvalue()
        self.assertIn("camera: deleted \\xef\\xbf\\xbd.MP4\n", log)
        self.assertIn("camera: GET /sd/DCIM/100PELAG/%FF.MP4 -> 200 7\n", log)
        self.assertIn("camera: GET /sd/DCIM/100PELAG/\\xff.MP4 -> 200 7\n", log)
        self.assertTrue(log.isascii(), "a log line is not ASCII")


class CardExtrasTest(unittest.TestCase):
    """Names listed without a file, and a count above the list: a card as a
    camera may describe it, which no folder can hold."""

    LONG = b"L" * 256

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.card = os.path.join(self.tmp.name, "card")
        os.mkdir(self.card)
        with open(os.path.join(self.card, "GOOD.MP4"), "wb") as f:
            f.write(b"good")
        self.log = io.StringIO()
        self.camera = camera.CameraServer("127.0.0.1", 0, self.card)
        self.port = self.camera.start()
        self.addCleanup(self.camera.stop)

    def reply(self, target):
        with contextlib.redirect_stdout(self.log):
            return split_reply(get(self.port, target))

    def test_listed_names_are_counted_and_listed_after_the_recordings(self):
        for name in (self.LONG, b"x\ny.MP4", b"..", b"a/b.MP4"):
            self.camera.add_listed_name(name)
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="5";\r\n')
        self.assertEqual(
            self.reply(CGI + "getfilelist.cgi?&-start=1&-end=5")[2],
            b"sd/DCIM/100PELAG/GOOD.MP4;sd/DCIM/100PELAG/" + self.LONG +
            b";sd/DCIM/100PELAG/x\ny.MP4;sd/DCIM/100PELAG/..;sd/DCIM/100PELAG/a/b.MP4;\r\n")
        # The list's end bounds them as it bounds the recordings.
        self.assertEqual(self.reply(CGI + "getfilelist.cgi?&-start=1&-end=2")[2],
                         b"sd/DCIM/100PELAG/GOOD.MP4;sd/DCIM/100PELAG/" + self.LONG + b";\r\n")
        # No file behind them: nothing is served or described.
        self.assertEqual(self.reply("/sd/DCIM/100PELAG/a%2Fb.MP4")[0], "HTTP/1.1 404 Not Found")
        self.assertEqual(self.reply(CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/x%0Ay.MP4")[0],
                         "HTTP/1.1 404 Not Found")

    def test_count_above_the_list(self):
        self.camera.set_count_extra(2)
        self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="3";\r\n')
        self.assertEqual(self.reply(CGI + "getfilelist.cgi?&-start=1&-end=3")[2],
                         b"sd/DCIM/100PELAG/GOOD.MP4;\r\n")

    def test_delete_all_and_format_take_the_extras_away(self):
        for target in (CGI + "deleteallfiles.cgi?", CGI + "sdcommand.cgi?-format&-partition=1"):
            with self.subTest(target):
                self.camera.add_listed_name(b"..")
                self.camera.set_count_extra(1)
                self.assertEqual(self.reply(target)[2], camera.SUCCESS)
                self.assertEqual(self.reply(CGI + "getfilecount.cgi?")[2], b'var count="0";\r\n')
                self.assertEqual(self.reply(CGI + "getfilelist.cgi?&-start=1&-end=0")[2], b"\r\n")

    def test_from_the_command_line_and_standard_input(self):
        simulator = os.path.join(os.path.dirname(os.path.dirname(camera.__file__)),
                                 "kelpy_bench_sim.py")
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(camera.__file__)))
        proc = subprocess.Popen(
            [sys.executable, simulator, "--camera-port", "0", "--card", self.card,
             "--list-name", "a%2Fb.MP4", "--count-extra", "1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
            text=True)
        self.addCleanup(proc.kill)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.stderr.close)
        ready = proc.stdout.readline()
        while ready and not ready.startswith("READY "):
            ready = proc.stdout.readline()
        port = int(re.search(r"camera=(\d+)", ready).group(1))
        self.assertEqual(split_reply(get(port, CGI + "getfilecount.cgi?"))[2],
                         b'var count="3";\r\n')
        self.assertEqual(split_reply(get(port, CGI + "getfilelist.cgi?&-start=1&-end=3"))[2],
                         b"sd/DCIM/100PELAG/GOOD.MP4;sd/DCIM/100PELAG/a/b.MP4;\r\n")
        proc.stdin.write("list-name x%0Ay.MP4\ncount-extra 4\ncount-extra -1\nstatus\n")
        proc.stdin.flush()
        answers = []
        while len(answers) < 5:  # the status line, then its "ok"
            line = proc.stdout.readline()
            self.assertTrue(line, "the simulator ended")
            if not line.startswith("camera:"):
                answers.append(line)
        self.assertEqual(answers[4], "ok: status\n")
        self.assertEqual(answers[0], "ok: list-name x%0Ay.MP4\n")
        self.assertEqual(answers[1], "ok: count-extra 4\n")
        self.assertTrue(answers[2].startswith("error:"), "a negative extra was taken")
        self.assertIn("card-extra=listed:2:counted:4", answers[3])
        self.assertEqual(split_reply(get(port, CGI + "getfilecount.cgi?"))[2],
                         b'var count="7";\r\n')
        self.assertEqual(split_reply(get(port, CGI + "getfilelist.cgi?&-start=1&-end=7"))[2],
                         b"sd/DCIM/100PELAG/GOOD.MP4;sd/DCIM/100PELAG/a/b.MP4;"
                         b"sd/DCIM/100PELAG/x\ny.MP4;\r\n")
        proc.stdin.write("list-names none\ncount-extra 0\n")
        proc.stdin.flush()
        answers = []
        while len(answers) < 2:
            line = proc.stdout.readline()
            self.assertTrue(line, "the simulator ended")
            if not line.startswith("camera:"):
                answers.append(line)
        self.assertEqual(answers, ["ok: list-names none\n", "ok: count-extra 0\n"])
        self.assertEqual(split_reply(get(port, CGI + "getfilecount.cgi?"))[2],
                         b'var count="1";\r\n')
        proc.stdin.close()
        self.assertEqual(proc.wait(IO_TIMEOUT_S), 0)


class SampleTest(unittest.TestCase):
    def test_samples_are_camera_like_and_repeatable(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            camera.make_samples(a, 4)
            camera.make_samples(b, 4)
            names = camera.recordings(a)
            self.assertEqual(len(names), 4)
            self.assertEqual(names, camera.recordings(b))
            self.assertEqual(sorted(os.listdir(a)), names, "temporary files left behind")
            for name in names:
                self.assertRegex(name, r"^\d{8}_\d{6}\.MP4$")
                self.assertLessEqual(len(name), camera.MAX_NAME_BYTES)
                with open(os.path.join(a, name), "rb") as f, open(os.path.join(b, name), "rb") as g:
                    data = f.read()
                    self.assertEqual(data, g.read(), "samples differ between runs")
                self.assertTrue(1 << 20 <= len(data) <= 8 << 20, f"{name}: {len(data)} bytes")
                stamp = time.strftime(
                    "%Y%m%d_%H%M%S", time.localtime(os.path.getmtime(os.path.join(a, name)))
                )
                self.assertEqual(stamp + ".MP4", name, "modification time differs from the name")
            firsts = {open(os.path.join(a, n), "rb").read(4096) for n in names}
            self.assertEqual(len(firsts), 4, "every sample should have bytes of its own")

    def test_samples_leave_a_card_with_recordings_alone(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "MINE.MP4"), "wb") as f:
                f.write(b"m")
            camera.make_samples(d, 3)
            self.assertEqual(os.listdir(d), ["MINE.MP4"])


class StandaloneTest(unittest.TestCase):
    def start(self, *args):
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(camera.__file__)))
        return subprocess.Popen(
            [sys.executable, "-m", "benchsim.camera", *args],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=env,
            text=True,
        )

    def test_ready_line_commands_and_exit(self):
        with tempfile.TemporaryDirectory() as d:
            proc = self.start("--port", "0", "--card", os.path.join(d, "card"), "--make-samples", "2")
            self.addCleanup(proc.kill)
            ready = proc.stdout.readline()
            match = re.fullmatch(r"READY camera=(\d+)\n", ready)
            self.assertIsNotNone(match, f"READY line: {ready!r}")
            port = int(match.group(1))
            _, _, body = split_reply(get(port, CGI + "getfilecount.cgi?"))
            self.assertEqual(body, b'var count="2";\r\n')
            self.assertRegex(proc.stdout.readline(), r"^camera: GET .*getfilecount\.cgi\? -> 200 16$")
            proc.stdin.write("camera-fault 404\n")
            proc.stdin.flush()
            self.assertEqual(proc.stdout.readline(), "ok: camera-fault 404\n")
            self.assertEqual(split_reply(get(port, CGI + "getfilecount.cgi?"))[0], "HTTP/1.1 404 Not Found")
            proc.stdin.close()
            self.assertEqual(proc.wait(IO_TIMEOUT_S), 0)

    def test_recording_faults_and_list_hidden_from_the_command_line(self):
        simulator = os.path.join(os.path.dirname(os.path.dirname(camera.__file__)),
                                 "kelpy_bench_sim.py")
        for program in (["-m", "benchsim.camera", "--port", "0"], [simulator, "--camera-port", "0"]):
            with self.subTest(program[0]), tempfile.TemporaryDirectory() as d:
                for name in (".X.MP4", "A.MP4"):
                    with open(os.path.join(d, name), "wb") as f:
                        f.write(b"12345")
                env = dict(os.environ,
                           PYTHONPATH=os.path.dirname(os.path.dirname(camera.__file__)))
                proc = subprocess.Popen(
                    [sys.executable, *program, "--card", d, "--list-hidden",
                     "--recording-fault", ".X.MP4=refuse-delete"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env=env, text=True)
                self.addCleanup(proc.kill)
                self.addCleanup(proc.stdout.close)
                self.addCleanup(proc.stderr.close)
                ready = proc.stdout.readline()
                while ready and not ready.startswith("READY "):
                    ready = proc.stdout.readline()
                port = int(re.search(r"camera=(\d+)", ready).group(1))
                _, _, body = split_reply(get(port, CGI + "getfilecount.cgi?"))
                self.assertEqual(body, b'var count="2";\r\n', "--list-hidden lists .X.MP4")
                with self.assertRaises(ConnectionResetError):
                    get(port, CGI + "deletefile.cgi?&-name=sd/DCIM/100PELAG/.X.MP4")
                proc.stdin.write("recording-fault A.MP4 info-size-zero\n"
                                 "recording-fault A.MP4 sometimes\n")
                proc.stdin.flush()
                answers = []
                while len(answers) < 2:
                    line = proc.stdout.readline()
                    self.assertTrue(line, "the simulator ended")
                    if not line.startswith("camera:"):
                        answers.append(line)
                self.assertEqual(answers[0], "ok: recording-fault A.MP4 info-size-zero\n")
                self.assertNotIn("ok", answers[1], "an unknown recording fault was taken")
                info = split_reply(get(port, CGI + "getfileinfo.cgi?&-name=sd/DCIM/100PELAG/A.MP4"))
                self.assertIn(b'var size="0";', info[2])
                self.assertTrue(os.path.exists(os.path.join(d, ".X.MP4")))
                proc.stdin.close()
                self.assertEqual(proc.wait(IO_TIMEOUT_S), 0)

    def test_refuses_an_address_off_loopback(self):
        with tempfile.TemporaryDirectory() as d:
            proc = self.start("--address", "0.0.0.0", "--card", d)
            self.addCleanup(proc.kill)
            _, err = proc.communicate(timeout=IO_TIMEOUT_S)
            self.assertEqual(proc.returncode, 2)
            self.assertIn("not a loopback address", err)


if __name__ == "__main__":
    unittest.main()
