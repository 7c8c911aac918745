"""The camera of the bench simulator: an HTTP/1.1 server on loopback that
serves a folder as the camera's memory card.

It answers the six CGI scripts under /cgi-bin/hi3510/ with the reply texts the
program parses, serves the recordings under /sd/DCIM/100PELAG/ (the request
line may carry the absolute URL), really deletes files, and can misbehave the
way cameras do (see camera_faults.txt). Recordings honour Range requests
(see RANGE_MODES). Every connection goes through a tether (benchsim.tether),
which throttles, delays or cuts it on command. Python standard library only.

Standalone, for trying it out without the rest of the simulator:

    PYTHONPATH=tools python3 -m benchsim.camera --port 0 --card DIR [--make-samples N]

prints "READY camera=<port>", then reads "camera-fault F" and "quit" on stdin.
"""

import argparse
import datetime
import http.server
import ipaddress
import os
import random
import re
import shutil
import signal
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

from . import faults as _faults
from . import log as _log
from .tether import Tether

PART = "camera"

# Fault switches, what a real camera's server may do: camera_faults.txt.
FAULTS = _faults.FAULTS
# Content-Length values of the length-* faults (length-twice is computed).
BAD_LENGTHS = {"length-negative": "-6", "length-text": "crap",
               "length-huge": "36893488147419103232"}

# How recordings answer a Range header:
#   honour  206 with the asked bytes (416 for a start at or past the end)
#   ignore  the whole file with 200, as a server without ranges does
#   wrong   206 whose Content-Range (and body) start elsewhere than asked:
#           at half the asked start, or at byte 1 when asked from 0
RANGE_MODES = ("honour", "ignore", "wrong")
# One range of bytes: "bytes=N-", "bytes=N-M" or the suffix "bytes=-K".
# Anything else (several ranges, another unit) is ignored: the whole file.
RANGE_PATTERN = re.compile(r"bytes\s*=\s*(\d*)\s*-\s*(\d*)", re.IGNORECASE)
UNSATISFIABLE = "unsatisfiable"
# Reason phrases where the library's differ from the current HTTP names.
REASONS = {206: "Partial Content", 416: "Range Not Satisfiable"}

CGI_PATH = "/cgi-bin/hi3510/"
CARD_PATH = "/sd/DCIM/100PELAG/"
# How the CGI scripts name a file: the card's folder without the leading "/".
CARD_NAME_PREFIX = "sd/DCIM/100PELAG/"
SUCCESS = b"Success\r\n"
ERROR = b"Error\r\n"  # what a camera answers when a script fails

BLOCK_BYTES = 64 * 1024  # pieces (and chunks) in which a body is sent
SLOW_PIECE_BYTES = 4096  # piece size of a slow reply
SLOW_PAUSE_S = 0.05  # pause before a slow header and after each slow piece
SILENT_POLL_S = 0.2  # how often a silent connection checks for the stop
ENDLESS_BYTES = 16 * 1024 * 1024  # an endless header or size line stops here
ENDLESS_PIECE_BYTES = 4096
STOP_POLL_S = 0.05  # how often the accepting loop checks for the stop
SLOW_FORMAT_S = 15  # how long a slow-format camera takes to format its card
LATE_BODY_S = 5  # how long a late-body camera holds a CGI body back after its header
# An endless body stops here (then the connection is reset, so that no
# client can take it for a whole one), unless the client closes first.
ENDLESS_BODY_BYTES = 256 * 1024 * 1024
# What follows the recording's own bytes in an endless body.
ENDLESS_FILLER = b"endless body " * 5041  # about 64 KiB
# The chunk-size line of endless-chunk-huge: the largest signed 64-bit number.
HUGE_CHUNK_SIZE = b"7FFFFFFFFFFFFFFF"
# A short-length recording's Content-Length is this fraction of its size.
SHORT_LENGTH_FRACTION = (3, 5)
MAX_NAME_BYTES = 255  # the longest name a folder entry holds

# The answers to delete, delete all and format of the success-* faults, whole
# replies after the request line; they change nothing on the card.
def _whole_reply(status_line: bytes, body: bytes, framing: bytes = b"") -> bytes:
    framing = framing or b"Content-Length: %d\r\n" % len(body)
    return (status_line + b"\r\nContent-Type: text/plain\r\n" + framing
            + b"Connection: close\r\n\r\n" + body)


ODD_SUCCESS_REPLIES = {
    "success-nul": _whole_reply(b"HTTP/1.1 200 OK", SUCCESS + b"\x00 and then some more text\r\n"),
    "success-500": _whole_reply(b"HTTP/1.1 500", SUCCESS),
    "success-500-tab": _whole_reply(b"HTTP/1.1 500\tInternal", SUCCESS),
    "success-huge-chunk": _whole_reply(b"HTTP/1.1 200 OK",
                                       b"FFFFFFFFFF\r\n9\r\nSuccess\r\n0\r\n\r\n",
                                       b"Transfer-Encoding: chunked\r\n"),
}
# The scripts that change the card, which the success-* faults answer.
CHANGING_SCRIPTS = ("deletefile.cgi", "deleteallfiles.cgi", "sdcommand.cgi")
ENDLESS_FAULTS = ("endless-body", "endless-chunk-huge")

# What a single recording can be made to do (camera.set_recording_fault),
# whatever the camera's fault mode:
#   info-size-zero      its info reply says size "0"; its GET serves it as usual
#   short-length        its GET says Content-Length three fifths of its size,
#                       sends the whole file, then closes; its info is true
#   refuse-delete       its delete request is reset without a reply (the file stays)
#   endless-body        its GET as the endless-body fault
#   endless-chunk-huge  its GET as the endless-chunk-huge fault
RECORDING_FAULTS = _faults.RECORDING_FAULTS
# Duration shown for a recording: its length at about 2 Mbit/s.
BYTES_PER_SECOND = 250_000

# Sample recordings: named and dated like a camera's, a few MB each.
SAMPLE_FIRST = datetime.datetime(2026, 12, 18, 10, 15, 30)
SAMPLE_MIN_BYTES = 2 * 1024 * 1024
SAMPLE_SPREAD_BYTES = 3 * 1024 * 1024
SAMPLE_GAP_S = 97


def _safe_name(name: str) -> bool:
    """A plain file name in the card folder, nothing that could leave it."""
    if not name or name in (".", "..") or len(os.fsencode(name)) > MAX_NAME_BYTES:
        return False
    return not any(c in "/\\" or ord(c) < 0x20 or ord(c) == 0x7F for c in name)


def recordings(card_dir: str, hidden: bool = False) -> list:
    """Names of the recordings on the card, in the order the camera lists them
    (by their bytes). Names that start with a dot count only when hidden is
    true. A name whose bytes are not UTF-8 comes as os.listdir gives it (with
    surrogate escapes), so os.fsencode gives its bytes back."""
    try:
        entries = os.listdir(card_dir)
    except FileNotFoundError:
        return []
    return sorted(
        (n for n in entries
         if (hidden or not n.startswith(".")) and os.path.isfile(os.path.join(card_dir, n))),
        key=os.fsencode,
    )


def info_text(path: str, size=None) -> bytes:
    """The info reply for one file: its mtime, length (or the size given) and
    a duration."""
    st = os.stat(path)
    create = time.strftime("%Y%m%d%H%M%S", time.localtime(st.st_mtime))
    seconds = st.st_size // BYTES_PER_SECOND
    size = st.st_size if size is None else size
    return f'var create="{create}";var size="{size}";var time="{seconds}";\r\n'.encode()


def make_samples(card_dir: str, count: int) -> None:
    """Writes count sample recordings, unless the card already holds some.

    The bytes are pseudo-random but the same on every run, and each file's
    modification time is the moment its name gives."""
    os.makedirs(card_dir, exist_ok=True)
    if recordings(card_dir):
        return
    for i in range(count):
        moment = SAMPLE_FIRST + datetime.timedelta(seconds=i * SAMPLE_GAP_S + (i * i * 13) % 41)
        name = moment.strftime("%Y%m%d_%H%M%S") + ".MP4"
        size = SAMPLE_MIN_BYTES + (i * 737_333) % SAMPLE_SPREAD_BYTES
        data = random.Random(f"benchsim-sample-{i}").randbytes(size)
        path = os.path.join(card_dir, name)
        part = os.path.join(card_dir, "." + name + ".part")
        with open(part, "wb") as f:
            f.write(data)
        stamp = time.mktime(moment.timetuple())
        os.utime(part, (stamp, stamp))
        os.replace(part, path)


def _decoded(text: str) -> str:
    """A piece of the request target, percent-decoded to its bytes, as a file
    name: the target came as bytes (the request line is read as Latin-1), so
    a name that is not UTF-8 finds its file by its bytes, whether the client
    sent them escaped or raw."""
    return os.fsdecode(urllib.parse.unquote_to_bytes(text.encode("latin-1")))


def _split_query(query: str) -> dict:
    """"&-name=x&-end=3" -> {"-name": "x", "-end": "3"}; a "+" stays a "+"."""
    params = {}
    for item in query.split("&"):
        if not item:
            continue
        key, _, value = item.partition("=")
        params[_decoded(key)] = _decoded(value)
    return params


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "benchsim-camera"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass  # every request gets one line of our own instead

    def do_GET(self):
        camera = self.server.camera
        # The target as the bytes that came (the log escapes the non-ASCII ones).
        target = os.fsdecode(self.path.encode("latin-1"))
        fault = camera.fault
        try:
            if fault == "silent":
                # Said at once, so that a client's test knows the request is here.
                _log.log(PART, f"holding GET {target} (silent)")
                self._stay_silent()
                _log.log(PART, f"GET {target} -> - 0")
                return
            if fault == "404":
                status, sent = self._reply(404, b"404 Not Found\r\n", "text/plain", fault)
            else:
                status, sent = self._route(target, fault)
        except OSError:
            self.close_connection = True
            _log.log(PART, f"GET {target} -> connection lost")
            return
        _log.log(PART, f"GET {target} -> {status} {sent}")

    def _route(self, target: str, fault: str):
        camera = self.server.camera
        split = urllib.parse.urlsplit(self.path)
        path = _decoded(split.path)
        params = _split_query(split.query)
        card = camera.card_dir
        hidden = camera.list_hidden

        if path.startswith(CARD_PATH):
            if fault in ("keep-open", "late-body"):
                fault = "none"  # only the CGI scripts do so
            name = path[len(CARD_PATH):]
            if not _safe_name(name) or name not in recordings(card, hidden):
                return self._reply(404, b"404 Not Found\r\n", "text/plain", fault)
            own = camera.recording_faults.get(name)
            if own in ENDLESS_FAULTS or fault in ENDLESS_FAULTS:
                endless = own if own in ENDLESS_FAULTS else fault
                return self._endless_recording(os.path.join(card, name), endless)
            if own == "short-length":
                return self._short_recording(os.path.join(card, name))
            return self._recording(os.path.join(card, name), fault)

        if not path.startswith(CGI_PATH):
            return self._reply(404, b"404 Not Found\r\n", "text/plain", fault)
        script = path[len(CGI_PATH):]
        names = recordings(card, hidden)
        if fault == "error":
            return self._reply(200, ERROR, "text/plain", fault)
        if fault in ODD_SUCCESS_REPLIES and script in CHANGING_SCRIPTS:
            return self._raw_reply(ODD_SUCCESS_REPLIES[fault])
        if fault in ENDLESS_FAULTS:
            fault = "none"  # only the recordings never end

        # The card as the count and the list give it: the recordings, then
        # the names listed without a file, and the count's own excess.
        listed = [os.fsencode(n) for n in names] + list(camera.listed_names)
        if script == "getfilecount.cgi":
            count = len(listed) + camera.count_extra
            return self._reply(200, f'var count="{count}";\r\n'.encode(), "text/plain", fault)

        if script == "getfilelist.cgi":
            start = _number(params.get("-start"), 1)
            end = _number(params.get("-end"), len(listed))
            chosen = listed[max(start, 1) - 1 : max(end, 0)]
            prefix = CARD_NAME_PREFIX.encode()
            body = b"".join(prefix + n + b";" for n in chosen) + b"\r\n"
            return self._reply(200, body, "text/plain", fault)

        if script in ("getfileinfo.cgi", "deletefile.cgi"):
            name = params.get("-name", "")
            name = name[len(CARD_NAME_PREFIX):] if name.startswith(CARD_NAME_PREFIX) else ""
            if not _safe_name(name) or name not in names:
                return self._reply(404, b"404 Not Found\r\n", "text/plain", fault)
            path = os.path.join(card, name)
            own = camera.recording_faults.get(name)
            if script == "getfileinfo.cgi":
                size = 0 if own == "info-size-zero" else None
                return self._reply(200, info_text(path, size), "text/plain", fault)
            if own == "refuse-delete":
                _log.log(PART, f"refused to delete {name} (reset)")
                self._reset()
                return "reset", 0
            os.remove(path)
            _log.log(PART, f"deleted {name}")
            if fault == "delete-empty":
                return self._reply(200, b"", "text/plain", fault)
            return self._reply(200, SUCCESS, "text/plain", fault)

        if script == "deleteallfiles.cgi":
            for n in names:
                os.remove(os.path.join(card, n))
            camera.clear_card_extras()
            _log.log(PART, "deleted all")
            return self._reply(200, SUCCESS, "text/plain", fault)

        if script == "sdcommand.cgi" and "-format" in params:
            if fault == "slow-format":
                _log.log(PART, f"formatting slowly ({SLOW_FORMAT_S} s)")
                if camera.stopping.wait(SLOW_FORMAT_S):
                    raise OSError("stopping")
            _empty_folder(card)
            camera.clear_card_extras()
            _log.log(PART, "formatted")
            return self._reply(200, SUCCESS, "text/plain", fault)

        return self._reply(404, b"404 Not Found\r\n", "text/plain", fault)

    def _recording(self, path: str, fault: str):
        """A recording, whole or the range asked for, as the range mode says."""
        mode = self.server.camera.range_mode
        size = os.path.getsize(path)
        asked = None if mode == "ignore" else _parse_range(self.headers.get("Range"), size)
        extra = [] if mode == "ignore" else ["Accept-Ranges: bytes"]
        if asked is None:
            return self._reply(200, path, "video/mp4", fault, extra)
        if asked == UNSATISFIABLE:
            extra.append(f"Content-Range: bytes */{size}")
            return self._reply(416, b"", "text/plain", fault, extra)
        first, last = asked
        if mode == "wrong":
            wrong = first // 2 if first else min(1, size - 1)
            first, last = wrong, min(last - first + wrong, size - 1)
        extra.append(f"Content-Range: bytes {first}-{last}/{size}")
        return self._reply(206, path, "video/mp4", fault, extra, (first, last - first + 1))

    def _reply(self, status: int, body, content_type: str, fault: str, extra=(), span=None):
        """Sends one reply, bytes or a file's contents (the span (offset, length)
        of it when given), with the extra header lines, framed as the fault says.
        Returns the status and the number of body bytes sent."""
        camera = self.server.camera
        if isinstance(body, bytes):
            size = len(body)
            pieces = _pieces_of_bytes(body)
        else:
            offset, size = span if span is not None else (0, os.path.getsize(body))
            pieces = _pieces_of_file(body, offset, size)
        if fault in ("cut", "reset", "stall"):
            pieces = _first_bytes(pieces, size // 2)
        if fault == "slow":
            pieces = _split_small(pieces)

        reason = REASONS.get(status) or self.responses.get(status, ("",))[0]
        lines = [f"HTTP/1.1 {status} {reason}", f"Content-Type: {content_type}", *extra]
        if fault in ("chunked", "endless-chunk"):
            lines.append("Transfer-Encoding: chunked")
        elif fault in BAD_LENGTHS:
            lines.append(f"Content-Length: {BAD_LENGTHS[fault]}")
        elif fault == "length-twice":
            lines.append(f"Content-Length: {size}")
            lines.append(f"Content-Length: {size // 2}")
        elif fault not in ("no-length", "endless-header", "keep-open"):
            lines.append(f"Content-Length: {size}")
        closes = ("no-length", "cut", "reset", "stall", "length-twice",
                  "late-body") + tuple(BAD_LENGTHS)
        # A keep-open camera ignores the client's "Connection: close".
        if (fault in closes or self.close_connection) and fault != "keep-open":
            self.close_connection = True
            lines.append("Connection: close")
        header = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

        if fault == "slow" and camera.stopping.wait(SLOW_PAUSE_S):
            raise OSError("stopping")
        if fault == "endless-header":
            self.close_connection = True
            head = f"HTTP/1.1 {status} {reason}\r\nX-Pad: ".encode("latin-1")
            return status, self._send_endless(head, b"a")
        self.wfile.write(header)
        if fault == "late-body":
            self.wfile.flush()
            if camera.stopping.wait(LATE_BODY_S):
                raise OSError("stopping")
        if fault == "endless-chunk":
            self.close_connection = True
            return status, self._send_endless(b"", b"0")
        sent = 0
        for piece in pieces:
            if fault == "chunked":
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            else:
                self.wfile.write(piece)
            sent += len(piece)
            if fault == "slow" and camera.stopping.wait(SLOW_PAUSE_S):
                raise OSError("stopping")
        if fault == "chunked":
            self.wfile.write(b"0\r\n\r\n")
        if fault == "reset":
            self._reset()
        if fault in ("stall", "keep-open"):
            self.wfile.flush()
            self._stay_silent()
        return status, sent

    def _reset(self):
        """Aborts the connection (RST) once what was sent has arrived."""
        self.wfile.flush()
        # A reset drops what the kernel has not sent yet.
        self.connection.flush(self.server.camera.stopping)
        # A zero linger turns the close into a reset.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        # Closed before the server's orderly shutdown can send its FIN;
        # the descriptor goes once the handler's files are closed.
        self.connection.close()
        self.close_connection = True

    def _raw_reply(self, reply: bytes):
        """Sends a whole reply as it is and closes; the status and the bytes
        after the header, for the log."""
        self.close_connection = True
        self.wfile.write(reply)
        head, _, body = reply.partition(b"\r\n\r\n")
        return head.split(b"\r\n")[0][len(b"HTTP/1.1 "):].decode("latin-1"), len(body)

    def _short_recording(self, path: str):
        """The whole file under a Content-Length of SHORT_LENGTH_FRACTION of it."""
        size = os.path.getsize(path)
        told = size * SHORT_LENGTH_FRACTION[0] // SHORT_LENGTH_FRACTION[1]
        self.close_connection = True
        self.wfile.write((f"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n"
                          f"Content-Length: {told}\r\nConnection: close\r\n\r\n").encode())
        sent = 0
        for piece in _pieces_of_file(path, 0, size):
            self.wfile.write(piece)
            sent += len(piece)
        return 200, sent

    def _endless_recording(self, path: str, fault: str):
        """A body that never ends: the file's own bytes, then filler, without
        a length (endless-body) or in one chunk of HUGE_CHUNK_SIZE bytes
        (endless-chunk-huge); until the client closes, the camera stops or
        ENDLESS_BODY_BYTES went out, then a reset."""
        self.close_connection = True
        framing = ("Transfer-Encoding: chunked\r\n" if fault == "endless-chunk-huge" else "")
        head = (f"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n{framing}"
                "Connection: close\r\n\r\n").encode()
        if fault == "endless-chunk-huge":
            head += HUGE_CHUNK_SIZE + b"\r\n"
        sent = 0
        try:
            self.wfile.write(head)
            for piece in _pieces_of_file(path, 0, os.path.getsize(path)):
                self.wfile.write(piece)
                sent += len(piece)
            while sent < ENDLESS_BODY_BYTES and not self.server.camera.stopping.is_set():
                piece = ENDLESS_FILLER[:ENDLESS_BODY_BYTES - sent]
                self.wfile.write(piece)
                sent += len(piece)
        except OSError:
            return 200, sent  # the client gave up, as it should
        _log.log(PART, f"endless body stopped after {sent} bytes (reset)")
        try:
            self._reset()
        except OSError:
            pass
        return 200, sent

    def _send_endless(self, head: bytes, filler: bytes) -> int:
        """Sends head, then filler bytes without a line end, until the client
        closes, the camera stops or ENDLESS_BYTES went out. Returns the count
        of filler bytes sent."""
        self.wfile.write(head)
        piece = filler * ENDLESS_PIECE_BYTES
        sent = 0
        while sent < ENDLESS_BYTES and not self.server.camera.stopping.is_set():
            try:
                self.wfile.write(piece)
                self.wfile.flush()
            except OSError:
                break  # the client gave up, as it should
            sent += len(piece)
        return sent

    def _stay_silent(self):
        """Keeps the connection open without a word until the client leaves."""
        self.close_connection = True
        conn = self.connection
        conn.settimeout(SILENT_POLL_S)
        while not self.server.camera.stopping.is_set():
            try:
                if not conn.recv(4096):
                    return
            except socket.timeout:
                continue


def _number(text, default: int) -> int:
    try:
        return int(text)
    except (TypeError, ValueError):
        return default


def _pieces_of_bytes(body: bytes):
    for at in range(0, len(body), BLOCK_BYTES):
        yield body[at : at + BLOCK_BYTES]


def _pieces_of_file(path: str, offset: int, length: int):
    with open(path, "rb") as f:
        f.seek(offset)
        while length > 0:
            piece = f.read(min(BLOCK_BYTES, length))
            if not piece:
                return
            length -= len(piece)
            yield piece


def _parse_range(text, size: int):
    """The Range header text against a file of size bytes: (first, last), the
    bytes to send; UNSATISFIABLE; or None, the whole file (no Range, or one
    that is malformed or not a single byte range)."""
    if text is None:
        return None
    match = RANGE_PATTERN.fullmatch(text.strip())
    if match is None:
        return None
    try:
        first, last = (int(v) if v else None for v in match.groups())
    except ValueError:  # more digits than the interpreter converts
        return None
    if first is None:
        if last is None:
            return None
        # The last K bytes.
        if last == 0 or size == 0:
            return UNSATISFIABLE
        return max(size - last, 0), size - 1
    if last is not None and last < first:
        return None
    if first >= size:
        return UNSATISFIABLE
    return first, size - 1 if last is None else min(last, size - 1)


def _first_bytes(pieces, limit: int):
    for piece in pieces:
        if limit <= 0:
            return
        yield piece[:limit]
        limit -= len(piece)


def _split_small(pieces):
    for piece in pieces:
        for at in range(0, len(piece), SLOW_PIECE_BYTES):
            yield piece[at : at + SLOW_PIECE_BYTES]


def _empty_folder(folder: str) -> None:
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = False  # stop() joins every connection's thread
    block_on_close = True
    allow_reuse_address = True

    def server_bind(self):
        # No name look-up of the host: loopback only, and no network here.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def get_request(self):
        # Nothing new is taken while the tether is cut: it waits in the backlog.
        if not self.camera.tether.wait_up(abort=self.camera.stopping):
            raise OSError("stopping")
        sock, peer = self.socket.accept()
        return self.camera.tether.wrap(sock), peer

    def process_request_thread(self, request, client_address):
        with self.camera.lock:
            self.camera.connections.add(request)
        try:
            super().process_request_thread(request, client_address)
        finally:
            with self.camera.lock:
                self.camera.connections.discard(request)


class CameraServer:
    """The camera's HTTP server, serving card_dir as the memory card."""

    def __init__(self, address: str, port: int, card_dir: str, fault: str = "none",
                 tether=None, range_mode: str = "honour", list_hidden: bool = False):
        if fault not in FAULTS:
            raise ValueError(f"unknown camera fault {fault!r}; one of {', '.join(FAULTS)}")
        self.address = address
        self.port = port
        self.card_dir = card_dir
        self.fault = fault
        # Names that start with a dot are recordings too (listed, served, deleted).
        self.list_hidden = list_hidden
        # Recording name -> its own fault (RECORDING_FAULTS).
        self.recording_faults = {}
        # The card as a camera may give it beyond its files: names listed (and
        # counted) that no file holds, such as "..", "a/b.MP4" or a name longer
        # than a file system takes (bytes; their info and GET answer 404), and
        # recordings counted but never listed.
        self.listed_names = []
        self.count_extra = 0
        self.tether = tether if tether is not None else Tether()
        self.set_range_mode(range_mode)
        self.lock = threading.Lock()
        self.connections = set()
        self.stopping = threading.Event()
        self._server = None
        self._thread = None

    def start(self) -> int:
        """Starts serving in background threads; returns the bound port."""
        os.makedirs(self.card_dir, exist_ok=True)
        self._server = _Server((self.address, self.port), _Handler)
        self._server.camera = self
        self._thread = threading.Thread(
            target=self._server.serve_forever, args=(STOP_POLL_S,), name="camera", daemon=True
        )
        self._thread.start()
        return self._server.server_address[1]

    def set_fault(self, fault: str) -> None:
        if fault not in FAULTS:
            raise ValueError(f"unknown camera fault {fault!r}; one of {', '.join(FAULTS)}")
        self.fault = fault

    def set_recording_fault(self, name: str, fault: str) -> None:
        """Gives one recording (by name) a fault of RECORDING_FAULTS; "none"
        takes it away."""
        if fault != "none" and fault not in RECORDING_FAULTS:
            raise ValueError(f"unknown recording fault {fault!r}; one of "
                             f"{', '.join(RECORDING_FAULTS)} or none")
        if fault == "none":
            self.recording_faults.pop(name, None)
        else:
            self.recording_faults[name] = fault

    def add_listed_name(self, name: bytes) -> None:
        """Lists (and counts) name after the card's recordings, no file behind it."""
        if not name:
            raise ValueError("a listed name is not empty")
        self.listed_names.append(bytes(name))

    def set_count_extra(self, extra: int) -> None:
        """The count says extra recordings more than the list holds."""
        if extra < 0:
            raise ValueError("the count's extra is 0 or more")
        self.count_extra = extra

    def clear_listed_names(self) -> None:
        self.listed_names = []

    def clear_card_extras(self) -> None:
        """A delete all or format empties the card: nothing extra is left."""
        self.listed_names = []
        self.count_extra = 0

    def set_range_mode(self, mode: str) -> None:
        if mode not in RANGE_MODES:
            raise ValueError(f"unknown range mode {mode!r}; one of {', '.join(RANGE_MODES)}")
        self.range_mode = mode

    def stop(self) -> None:
        """Closes the server and every open connection, and joins the threads."""
        if self._server is None:
            return
        self.stopping.set()
        self._server.shutdown()
        with self.lock:
            open_now = list(self.connections)
        for conn in open_now:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self._server.server_close()  # joins the connection threads
        self._thread.join()
        self._server = None


def _is_loopback(address: str) -> bool:
    try:
        return ipaddress.ip_address(address) in ipaddress.ip_network("127.0.0.0/8")
    except ValueError:
        return False


def recording_fault_value(text: str):
    """"NAME=R" -> (NAME, R), R one of RECORDING_FAULTS; for argparse."""
    name, _, fault = text.rpartition("=")
    if not name or fault not in RECORDING_FAULTS:
        raise argparse.ArgumentTypeError(
            f"give NAME=R, R one of {', '.join(RECORDING_FAULTS)}: {text!r}")
    return name, fault


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m benchsim.camera",
        description="The camera part of the bench simulator, on its own. "
        "Commands on stdin: 'camera-fault F' (F one of " + ", ".join(FAULTS) + "), "
        "'camera-range M' (M one of " + ", ".join(RANGE_MODES) + "), "
        "'recording-fault NAME R' (R one of " + ", ".join(RECORDING_FAULTS) + ", none), 'quit'.",
    )
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--card", required=True, help="folder served as the card")
    parser.add_argument("--make-samples", type=int, default=0, metavar="N")
    parser.add_argument("--fault", default="none", choices=FAULTS)
    parser.add_argument("--list-hidden", action="store_true",
                        help="names that start with a dot are recordings too")
    parser.add_argument("--recording-fault", action="append", default=[],
                        type=recording_fault_value, metavar="NAME=R",
                        help="give one recording a fault of its own (repeatable)")
    parser.add_argument("--allow-non-loopback", action="store_true")
    args = parser.parse_args(argv)
    if not args.allow_non_loopback and not _is_loopback(args.address):
        parser.error(f"{args.address} is not a loopback address (use --allow-non-loopback)")

    if args.make_samples > 0:
        make_samples(args.card, args.make_samples)
    camera = CameraServer(args.address, args.port, args.card, args.fault,
                          list_hidden=args.list_hidden)
    for name, fault in args.recording_fault:
        camera.set_recording_fault(name, fault)
    port = camera.start()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    # Through the log's lock, as one write: print() writes the line end
    # apart, and a request's log line from another thread could land between.
    _log.write_line(f"READY camera={port}")
    try:
        for line in sys.stdin:
            command = line.split()
            if command == ["quit"]:
                break
            if len(command) == 2 and command[0] == "camera-fault" and command[1] in FAULTS:
                camera.set_fault(command[1])
                _log.write_line(f"ok: {' '.join(command)}")
            elif len(command) == 2 and command[0] == "camera-range" and command[1] in RANGE_MODES:
                camera.set_range_mode(command[1])
                _log.write_line(f"ok: {' '.join(command)}")
            elif (len(command) == 3 and command[0] == "recording-fault"
                  and command[2] in RECORDING_FAULTS + ("none",)):
                camera.set_recording_fault(command[1], command[2])
                _log.write_line(f"ok: {' '.join(command)}")
            elif command:
                _log.write_line(f"unknown command: {line.strip()}")
    except KeyboardInterrupt:
        pass
    finally:
        camera.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
