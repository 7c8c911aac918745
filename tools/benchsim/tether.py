"""The tether of the bench simulator: the cable between the program and the
simulated vehicle, with a bandwidth, a latency and a plug that can be pulled.

Every connection the simulator's parts accept is wrapped in a TetheredSocket.
Its sends take their turn in the tether's token bucket (one bucket for the
whole cable, shared by every connection), then wait out the delay in the
connection's delay line; what it receives is held back by the delay too. A
cut holds every send and every receive, and the parts accept nothing, until
the tether is restored: no socket is closed, and every stalled transfer goes
on where it stopped.
"""

import collections
import errno
import fcntl
import socket
import struct
import termios
import threading
import time

# A throttled send goes out in pieces of about this much of the rate, so that
# the rate holds over milliseconds, within bounds: a link frame or a short
# reply is never split, and a fast rate does not take a wake-up per kilobyte.
PIECE_S = 0.002
MIN_PIECE_BYTES = 512
MAX_PIECE_BYTES = 64 * 1024
# How much time lost to a late wake-up the sends may catch up on (the depth
# of the bucket): a loaded machine does not slow the rate, and the burst after
# a pause stays this short.
BURST_S = 0.02
# A connection's delay line holds at least this much (and twice what the rate
# sends in one delay) before its sender waits.
LINE_MIN_BYTES = 4 * 1024 * 1024
# How often a wait for the tether's restore looks at its abort event.
ABORT_POLL_S = 0.05
# flush() waits at most this long for the peer to take the kernel's send queue,
# looking this often (the kernel tells no one).
FLUSH_MAX_S = 1.0
FLUSH_POLL_S = 0.001


def piece_bytes(rate: int) -> int:
    return max(MIN_PIECE_BYTES, min(MAX_PIECE_BYTES, int(rate * PIECE_S)))


class Tether:
    """The cable's state: rate in bytes per second (0 unlimited), one-way
    delay in seconds, and whether it is cut."""

    def __init__(self):
        self._cond = threading.Condition()
        self.rate = 0
        self.delay = 0.0
        self.cut = False
        self._closed = False
        # When the cable is free for the next piece (the bucket as a clock).
        self._next_free = 0.0

    # -- switches --------------------------------------------------------

    def set_rate(self, rate: int) -> None:
        with self._cond:
            self.rate = rate
            # No burst on the old rate's credit.
            self._next_free = time.monotonic()
            self._cond.notify_all()

    def set_delay(self, seconds: float) -> None:
        with self._cond:
            self.delay = seconds
            self._cond.notify_all()

    def set_cut(self, cut: bool) -> None:
        with self._cond:
            self.cut = cut
            if not cut:
                self._next_free = time.monotonic()
            self._cond.notify_all()

    def close(self) -> None:
        """Ends every wait at once (the simulator stops): sends fail, receives
        return what they have."""
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def state_text(self) -> str:
        with self._cond:
            rate = str(self.rate) if self.rate else "off"
            return f"{'cut' if self.cut else 'up'}:rate={rate}:delay={self.delay * 1000:g}ms"

    # -- for the parts ---------------------------------------------------

    def wrap(self, sock: socket.socket) -> "TetheredSocket":
        """The accepted connection sock, sending and receiving through the tether."""
        return TetheredSocket(self, sock)

    def wait_up(self, timeout=None, abort=None) -> bool:
        """Waits until the tether is not cut; False when timeout passed, abort
        was set or the tether closed first."""
        deadline = None if timeout is None else time.monotonic() + timeout
        with self._cond:
            while self.cut and not self._closed:
                if abort is not None and abort.is_set():
                    return False
                wait = ABORT_POLL_S if abort is not None else None
                if deadline is not None:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        return False
                    wait = left if wait is None else min(wait, left)
                self._cond.wait(wait)
            return not self._closed

    # -- for TetheredSocket (called with the lock held unless said) ------

    def _check(self, conn):
        if self._closed or conn._ended:
            raise OSError(errno.EPIPE, "the connection has ended")
        if conn._failed is not None:
            raise conn._failed

    def _line_limit(self) -> int:
        return max(LINE_MIN_BYTES, int(2 * self.rate * self.delay))

    def _take(self, conn, view) -> int:
        """Waits until conn may send the start of view (lock not held); returns
        how many bytes it may send, negative when they went into its delay line."""
        with self._cond:
            while True:
                self._check(conn)
                if self.cut:
                    self._cond.wait()
                    continue
                queue = bool(self.delay or conn._line or conn._line_thread)
                if queue and conn._line_bytes >= self._line_limit():
                    self._cond.wait()
                    continue
                count = len(view)
                now = time.monotonic()
                if self.rate:
                    count = min(count, piece_bytes(self.rate))
                    start = max(self._next_free, now - BURST_S)
                    # A piece is out once its last byte has crossed.
                    ready = start + count / self.rate
                    if ready > now:
                        self._cond.wait(ready - now)
                        continue
                    self._next_free = ready
                if not queue:
                    return count
                conn._line.append((now + self.delay, bytes(view[:count])))
                conn._line_bytes += count
                if conn._line_thread is None:
                    conn._line_thread = threading.Thread(
                        target=self._run_line, args=(conn,), name="tether-line", daemon=True)
                    conn._line_thread.start()
                self._cond.notify_all()
                return -count

    def _run_line(self, conn):
        """Sends conn's delay line, each piece when its delay is over."""
        while True:
            with self._cond:
                while True:
                    if self._closed or conn._ended or conn._failed is not None:
                        conn._line.clear()
                        conn._line_bytes = 0
                    if not conn._line:
                        conn._line_thread = None
                        self._cond.notify_all()
                        return
                    if self.cut:
                        self._cond.wait()
                        continue
                    due, piece = conn._line[0]
                    left = due - time.monotonic()
                    if left > 0:
                        self._cond.wait(left)
                        continue
                    conn._line.popleft()
                    conn._line_bytes -= len(piece)
                    self._cond.notify_all()
                    break
            try:
                socket.socket.sendall(conn, piece)
            except OSError as error:
                with self._cond:
                    conn._failed = error

    def _drain(self, conn):
        """Waits until conn's delay line is empty (lock not held)."""
        with self._cond:
            while conn._line_thread is not None and not (self._closed or conn._ended):
                self._cond.wait()

    def _hold(self, conn, seen):
        """Holds back what conn received at the moment seen: until the delay
        is over and while the tether is cut (lock not held)."""
        with self._cond:
            while not (self._closed or conn._ended):
                if self.cut:
                    self._cond.wait()
                    continue
                left = seen + self.delay - time.monotonic()
                if left <= 0:
                    return
                self._cond.wait(left)

    def _end(self, conn):
        with self._cond:
            conn._ended = True
            self._cond.notify_all()


class TetheredSocket(socket.socket):
    """An accepted connection whose traffic goes through a Tether.

    shutdown(SHUT_WR) and close() first let the delay line go out, so that an
    orderly end (or a reset) never overtakes the bytes before it;
    shutdown(SHUT_RDWR) ends the connection at once."""

    def __init__(self, tether: Tether, sock: socket.socket):
        timeout = sock.gettimeout()
        super().__init__(sock.family, sock.type, sock.proto, fileno=sock.detach())
        self.settimeout(timeout)
        self._tether = tether
        self._ended = False
        self._failed = None
        self._line = collections.deque()
        self._line_bytes = 0
        self._line_thread = None

    def sendall(self, data, flags=0):
        view = memoryview(data).cast("B")
        while len(view):
            count = self._tether._take(self, view)
            if count > 0:
                super().sendall(view[:count], flags)
            view = view[abs(count):]

    def flush(self, abort: threading.Event):
        """Waits until what was sent has reached the peer: the delay line has
        gone out and the kernel's send queue is acknowledged (so that a reset
        drops nothing). Returns early once abort is set."""
        self._tether._drain(self)
        deadline = time.monotonic() + FLUSH_MAX_S
        while time.monotonic() < deadline:
            try:
                queued = fcntl.ioctl(self.fileno(), termios.TIOCOUTQ, bytes(4))
            except OSError:
                return
            if struct.unpack("i", queued)[0] == 0 or abort.wait(FLUSH_POLL_S):
                return

    def send(self, data, flags=0):
        self.sendall(data, flags)
        return len(data)

    def recv(self, *args):
        return self._received(super().recv, args)

    def recv_into(self, *args):
        return self._received(super().recv_into, args)

    def _received(self, receive, args):
        """What receive(*args) gives, an error too, once the tether lets it
        through; a time-out passes at once (nothing came)."""
        try:
            result = receive(*args)
        except socket.timeout:
            raise
        except OSError:
            self._tether._hold(self, time.monotonic())
            raise
        self._tether._hold(self, time.monotonic())
        return result

    def shutdown(self, how):
        if how == socket.SHUT_WR:
            self._tether._drain(self)
        elif how == socket.SHUT_RDWR:
            self._tether._end(self)
        super().shutdown(how)

    def close(self):
        if not self._closed:
            self._tether._drain(self)
            self._tether._end(self)
        super().close()
