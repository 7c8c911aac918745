"""The vehicle side of the bench simulator: the control host and the ground host.

Each host listens on a loopback address, accepts any number of connections and,
on each, sends a heartbeat frame every second; the control host first sends a
version frame. What a connection sends back is logged in a readable form.
"""

import select
import socket
import struct
import threading
import time

from benchsim.log import log
from benchsim.tether import Tether

CONTROL_START = 0xAA
GROUND_START = 0xBB
COMMAND_VERSION = 0x00
COMMAND_HEARTBEAT = 0x04

HEARTBEAT_PERIOD = 1.0
# The first heartbeat follows the version frame after a pause, so that the
# link reads them in two receives (it interprets one frame per receive).
FIRST_HEARTBEAT_DELAY = 0.25
# Longest wait of the service loops before they look at their switches.
POLL_PERIOD = 0.2
RECEIVE_SIZE = 4096
LISTEN_BACKLOG = 8

# What the program sends back to a heartbeat, on both links.
HEARTBEAT_REPLY = bytes.fromhex("AAAF0401015F")
SENT_FRAME_SIZE = len(HEARTBEAT_REPLY)
SENT_FRAME_PREFIX = HEARTBEAT_REPLY[:2]

HARD_TYPE_RANGE = (-128, 127)
VERSION_RANGE = (-32768, 32767)


def hex_text(data: bytes) -> str:
    return " ".join(f"{b:02X}" for b in data)


def heartbeat_frame(start: int) -> bytes:
    """start 00 04 01 01 checksum: the heartbeat frame of either host."""
    body = bytes([start, 0x00, COMMAND_HEARTBEAT, 0x01, 0x01])
    return body + bytes([sum(body) & 0xFF])


def version_frame(versions) -> bytes:
    """AA 00 00 09, the hardware type and four big-endian versions in hundredths."""
    hard_type, hard, soft, protocol, boot = versions
    return bytes([CONTROL_START, 0x00, COMMAND_VERSION, 0x09]) + struct.pack(
        ">bhhhh", hard_type, hard, soft, protocol, boot)


def parse_versions(text: str):
    """"TYPE,HW,SW,PROTO,BOOT" -> five ints; ValueError when malformed."""
    parts = [p.strip() for p in text.split(",")]
    if len(parts) != 5:
        raise ValueError("give five numbers: TYPE,HW,SW,PROTO,BOOT")
    values = [int(p) for p in parts]
    low, high = HARD_TYPE_RANGE
    if not low <= values[0] <= high:
        raise ValueError(f"the hardware type must be in {low}..{high}")
    low, high = VERSION_RANGE
    for v in values[1:]:
        if not low <= v <= high:
            raise ValueError(f"a version must be in {low}..{high} (hundredths)")
    return tuple(values)


class Switches:
    """Run-time switches shared by both hosts."""

    def __init__(self):
        self.heartbeats = True
        self.silent = False


class _Connection:
    def __init__(self, sock: socket.socket, peer):
        self.sock = sock
        self.peer = peer
        self.thread = None


class VehicleHost:
    """One vehicle host: the control host (with a version frame) or the ground host."""

    def __init__(self, part: str, address: str, port: int, start_byte: int,
                 switches: Switches, versions=None, tether=None):
        self.part = part
        self.address = address
        self.port = port
        self.start_byte = start_byte
        self.switches = switches
        self.versions = versions
        self.tether = tether if tether is not None else Tether()
        self._lock = threading.Lock()
        self._listener = None
        self._accept_thread = None
        self._accepting = False
        self._connections = []
        self._stopping = False

    # -- listening -------------------------------------------------------

    def start(self) -> int:
        """Listens and serves in background threads; returns the bound port."""
        self._listen()
        return self.port

    def _listen(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind((self.address, self.port))
            listener.listen(LISTEN_BACKLOG)
        except OSError:
            listener.close()
            raise
        self.port = listener.getsockname()[1]
        self._listener = listener
        self._accepting = True
        self._accept_thread = threading.Thread(
            target=self._accept_loop, args=(listener,), name=f"{self.part}-accept", daemon=True)
        self._accept_thread.start()

    def _unlisten(self):
        self._accepting = False
        if self._accept_thread is not None:
            self._accept_thread.join()
            self._accept_thread = None
        if self._listener is not None:
            self._listener.close()
            self._listener = None

    def refusing(self) -> bool:
        return self._listener is None

    def set_refuse(self, refuse: bool):
        """Closes the listening socket, or opens it again on the same port."""
        if refuse and self._listener is not None:
            self._unlisten()
        elif not refuse and self._listener is None:
            self._listen()

    def _accept_loop(self, listener: socket.socket):
        while self._accepting:
            # Nothing new is taken while the tether is cut: it waits in the backlog.
            if not self.tether.wait_up(POLL_PERIOD):
                continue
            ready, _, _ = select.select([listener], [], [], POLL_PERIOD)
            if not ready or not self._accepting or self.tether.cut:
                continue
            try:
                sock, peer = listener.accept()
            except OSError:
                continue
            conn = _Connection(self.tether.wrap(sock), peer)
            with self._lock:
                if self._stopping:
                    conn.sock.close()
                    continue
                self._connections.append(conn)
            conn.thread = threading.Thread(
                target=self._serve, args=(conn,), name=f"{self.part}-conn", daemon=True)
            conn.thread.start()

    # -- one connection --------------------------------------------------

    def _send(self, conn: _Connection, data: bytes) -> bool:
        try:
            conn.sock.sendall(data)
            return True
        except OSError:
            return False

    def _serve(self, conn: _Connection):
        log(self.part, f"connection from {conn.peer[0]}:{conn.peer[1]}")
        pending = b""
        now = time.monotonic()
        next_heartbeat = now + FIRST_HEARTBEAT_DELAY
        alive = True
        if self.versions is not None and not self.switches.silent:
            frame = version_frame(self.versions)
            alive = self._send(conn, frame)
            if alive:
                t, hw, sw, proto, boot = self.versions
                log(self.part, f"sent version {hex_text(frame)} (type {t}, hardware {hw},"
                               f" software {sw}, protocol {proto}, bootloader {boot})")
        while alive and not self._stopping:
            timeout = min(max(0.0, next_heartbeat - time.monotonic()), POLL_PERIOD)
            try:
                ready, _, _ = select.select([conn.sock], [], [], timeout)
            except (OSError, ValueError):
                break
            if ready:
                try:
                    data = conn.sock.recv(RECEIVE_SIZE)
                except OSError:
                    data = b""
                if not data:
                    break
                pending = self._log_received(pending + data)
            now = time.monotonic()
            if now >= next_heartbeat:
                if self.switches.heartbeats and not self.switches.silent:
                    frame = heartbeat_frame(self.start_byte)
                    if not self._send(conn, frame):
                        break
                    log(self.part, f"sent heartbeat {hex_text(frame)}")
                next_heartbeat += HEARTBEAT_PERIOD
                if next_heartbeat < now:
                    next_heartbeat = now + HEARTBEAT_PERIOD
        with self._lock:
            if conn in self._connections:
                self._connections.remove(conn)
        try:
            conn.sock.close()
        except OSError:
            pass
        log(self.part, "connection closed")

    def _log_received(self, data: bytes) -> bytes:
        """Logs every whole frame in data; returns an incomplete rest."""
        while data:
            if data[:len(SENT_FRAME_PREFIX)] != SENT_FRAME_PREFIX[:len(data)]:
                log(self.part, f"received unexpected bytes {hex_text(data)}")
                return b""
            if len(data) < SENT_FRAME_SIZE:
                return data
            frame, data = data[:SENT_FRAME_SIZE], data[SENT_FRAME_SIZE:]
            if frame == HEARTBEAT_REPLY:
                log(self.part, f"received heartbeat reply {hex_text(frame)}")
            else:
                log(self.part, f"received frame {hex_text(frame)}")
        return b""

    # -- commands --------------------------------------------------------

    def connection_count(self) -> int:
        with self._lock:
            return len(self._connections)

    def close_connections(self):
        """Ends every open connection now and waits until each has closed."""
        with self._lock:
            connections = list(self._connections)
        for conn in connections:
            try:
                conn.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for conn in connections:
            if conn.thread is not None:
                conn.thread.join()

    def stop(self):
        """Stops listening, closes every connection and joins the threads."""
        self._unlisten()
        with self._lock:
            self._stopping = True
        self.close_connections()
