"""The bench simulator's vehicle hosts, byte for byte, and its commands."""

import os
import queue
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools")
SIMULATOR = os.path.join(TOOLS, "kelpy_bench_sim.py")
LOOPBACK = "127.0.0.1"

# Generous bounds; a heartbeat comes every second.
START_WAIT = 10.0
LINE_WAIT = 5.0
FRAME_WAIT = 3.0
EXIT_WAIT = 10.0
# Long enough for a heartbeat to have come if one were sent.
QUIET_WAIT = 1.6

VERSION_FRAME = bytes.fromhex("AA 00 00 09 03 FF 38 00 7B 00 6E 00 05")
CONTROL_HEARTBEAT = bytes.fromhex("AA 00 04 01 01 B0")
GROUND_HEARTBEAT = bytes.fromhex("BB 00 04 01 01 C1")
REPLY = bytes.fromhex("AA AF 04 01 01 5F")


class Simulator:
    """One simulator process; its output lines are collected by a thread."""

    def __init__(self, *options, stdin=True, closed_stdin=False):
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        args = [sys.executable, SIMULATOR] + list(options)
        if not stdin:
            args.append("--no-stdin")
        if closed_stdin:
            # Started with no standard input at all, as from some launchers.
            args = ["/bin/sh", "-c", 'exec "$@" <&-', "sh"] + args
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)
        self.lines = []
        self._new = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self._new:
                self.lines.append(line.rstrip("\n"))
                self._new.notify_all()

    def wait_line(self, predicate, timeout=LINE_WAIT, start=0):
        """Index of the first line at or after start for which predicate holds."""
        deadline = time.monotonic() + timeout
        with self._new:
            while True:
                for i in range(start, len(self.lines)):
                    if predicate(self.lines[i]):
                        return i
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no such line in {self.lines}")
                self._new.wait(left)

    def ready_ports(self):
        i = self.wait_line(lambda l: l.startswith("READY "), START_WAIT)
        fields = dict(kv.split("=") for kv in self.lines[i].split()[1:])
        return fields

    def command(self, text):
        start = len(self.lines)
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        return self.wait_line(lambda l: l == f"ok: {text}", start=start)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(EXIT_WAIT)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()


def receive_exactly(sock, count, timeout=FRAME_WAIT):
    sock.settimeout(timeout)
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


class VehicleSimTest(unittest.TestCase):

    def start(self, *options, stdin=True, closed_stdin=False):
        sim = Simulator(*options, stdin=stdin, closed_stdin=closed_stdin)
        self.addCleanup(sim.close)
        return sim

    def connect(self, port):
        sock = socket.create_connection((LOOPBACK, int(port)), timeout=FRAME_WAIT)
        self.addCleanup(sock.close)
        return sock

    def test_frames_and_replies(self):
        sim = self.start("--control-port", "0", "--ground-port", "0",
                         "--versions", "3,-200,123,110,5")
        ports = sim.ready_ports()
        self.assertEqual(ports["camera"], "-")
        control = self.connect(ports["control"])
        ground = self.connect(ports["ground"])

        self.assertEqual(receive_exactly(control, len(VERSION_FRAME)), VERSION_FRAME,
                         "a new control connection gets the version frame first")
        self.assertEqual(receive_exactly(control, 6), CONTROL_HEARTBEAT)
        self.assertEqual(receive_exactly(ground, 6), GROUND_HEARTBEAT,
                         "the ground host sends no version frame")

        control.sendall(REPLY)
        ground.sendall(REPLY)
        sim.wait_line(lambda l: l == "control: received heartbeat reply AA AF 04 01 01 5F")
        sim.wait_line(lambda l: l == "ground: received heartbeat reply AA AF 04 01 01 5F")
        sim.wait_line(lambda l: l.startswith("control: connection from 127.0.0.1:"))
        sim.wait_line(lambda l: l == "control: sent version AA 00 00 09 03 FF 38 00 7B 00 6E 00 05"
                      " (type 3, hardware -200, software 123, protocol 110, bootloader 5)")

    def test_silent_sends_nothing(self):
        sim = self.start("--control-port", "0")
        port = sim.ready_ports()["control"]
        sim.command("silent on")
        control = self.connect(port)
        control.settimeout(QUIET_WAIT)
        with self.assertRaises(socket.timeout, msg="a silent host sends no version, no heartbeat"):
            control.recv(100)
        sim.command("silent off")
        self.assertEqual(receive_exactly(control, 6), CONTROL_HEARTBEAT,
                         "heartbeats resume on the open connection")

    def test_heartbeats_off_keeps_versions(self):
        sim = self.start("--control-port", "0")
        port = sim.ready_ports()["control"]
        sim.command("heartbeats off")
        control = self.connect(port)
        self.assertEqual(receive_exactly(control, 13),
                         bytes.fromhex("AA 00 00 09 02 01 2C 00 64 00 C8 01 F4"),
                         "default versions 2,300,100,200,500")
        control.settimeout(QUIET_WAIT)
        with self.assertRaises(socket.timeout, msg="no heartbeat while heartbeats are off"):
            control.recv(100)
        sim.command("heartbeats on")
        self.assertEqual(receive_exactly(control, 6), CONTROL_HEARTBEAT)

    def test_close_and_refuse(self):
        sim = self.start("--control-port", "0", "--ground-port", "0")
        ports = sim.ready_ports()
        control = self.connect(ports["control"])
        ground = self.connect(ports["ground"])
        sim.wait_line(lambda l: l.startswith("ground: connection from"))
        sim.wait_line(lambda l: l.startswith("control: connection from"))

        i = sim.command("close")
        self.assertIn("control: connection closed", sim.lines[:i])
        self.assertIn("ground: connection closed", sim.lines[:i])
        for sock in (control, ground):
            sock.settimeout(FRAME_WAIT)
            while sock.recv(100):
                pass  # frames sent before the close

        sim.command("refuse on")
        for port in (ports["control"], ports["ground"]):
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection((LOOPBACK, int(port)), timeout=FRAME_WAIT).close()
        i = sim.command("status")
        self.assertEqual(sim.lines[i - 1],
                         f"status: heartbeats=on silent=off"
                         f" control=refusing:{ports['control']}:connections=0"
                         f" ground=refusing:{ports['ground']}:connections=0 camera=-"
                         f" tether=up:rate=off:delay=0ms")

        sim.command("refuse off")
        again = self.connect(ports["control"])
        self.assertEqual(receive_exactly(again, 13)[:4], bytes.fromhex("AA 00 00 09"),
                         "the same port accepts again")

    def test_unknown_command_is_reported(self):
        sim = self.start("--control-port", "0")
        sim.ready_ports()
        sim.process.stdin.write("heartbeats maybe\n")
        sim.process.stdin.flush()
        sim.wait_line(lambda l: l.startswith("error: unknown command 'heartbeats maybe'"))
        sim.command("status")

    def test_ends_with_status_0(self):
        cases = [("quit", True), ("end of input", True), ("SIGTERM", False)]
        for how, stdin in cases:
            with self.subTest(how=how):
                sim = self.start("--ground-port", "0", stdin=stdin)
                sim.ready_ports()
                if how == "quit":
                    sim.command("quit")
                elif how == "end of input":
                    sim.process.stdin.close()
                else:
                    sim.process.send_signal(signal.SIGTERM)
                self.assertEqual(sim.process.wait(EXIT_WAIT), 0)

    def test_keeps_serving_past_the_end_of_input(self):
        # How the input ends, the signal that ends the simulator then.
        cases = [("closed pipe", signal.SIGTERM), ("no standard input", signal.SIGINT)]
        for how, stop in cases:
            with self.subTest(how=how):
                sim = self.start("--control-port", "0", "--keep-serving",
                                 closed_stdin=how == "no standard input")
                port = sim.ready_ports()["control"]
                if how == "closed pipe":
                    sim.process.stdin.close()
                sim.wait_line(lambda l: l == "input: standard input ended;"
                              " serving on until SIGTERM or SIGINT")
                self.assertIsNone(sim.process.poll(), "the end of input stopped the simulator")
                control = self.connect(port)
                self.assertEqual(receive_exactly(control, 13)[:4], bytes.fromhex("AA 00 00 09"),
                                 "a new connection is served after the end of input")
                self.assertEqual(receive_exactly(control, 6), CONTROL_HEARTBEAT)
                sim.process.send_signal(stop)
                self.assertEqual(sim.process.wait(EXIT_WAIT), 0)

    def test_tether_cut_holds_a_connection_open_and_silent(self):
        sim = self.start("--control-port", "0")
        port = sim.ready_ports()["control"]
        control = self.connect(port)
        # Cut just after the first heartbeat: the next is a second away.
        self.assertEqual(len(receive_exactly(control, 13 + 6)), 13 + 6, "version and heartbeat")
        sim.wait_line(lambda l: l.startswith("control: sent heartbeat"))

        cut = sim.command("tether cut")
        later = self.connect(port)  # waits in the backlog
        control.sendall(REPLY)
        control.settimeout(QUIET_WAIT)
        with self.assertRaises(socket.timeout, msg="a heartbeat came through the cut"):
            self.assertNotEqual(control.recv(100), b"", "the cut closed the connection")
        later.settimeout(FRAME_WAIT - QUIET_WAIT)
        with self.assertRaises(socket.timeout, msg="a connection was served during the cut"):
            later.recv(100)
        i = sim.command("status")
        self.assertTrue(sim.lines[i - 1].endswith(" tether=cut:rate=off:delay=0ms"),
                        sim.lines[i - 1])
        self.assertEqual([l for l in sim.lines[cut:] if l.startswith("control: ")], [],
                         "the host took a connection or read a reply during the cut")

        restore = sim.command("tether restore")
        sim.wait_line(lambda l: l == "control: received heartbeat reply AA AF 04 01 01 5F",
                      start=restore)
        self.assertEqual(receive_exactly(later, 13)[:4], bytes.fromhex("AA 00 00 09"),
                         "the waiting connection is served after the restore")
        self.assertEqual(receive_exactly(control, 6), CONTROL_HEARTBEAT,
                         "heartbeats resume on the connection held through the cut")

    def test_tether_and_camera_range_commands(self):
        with tempfile.TemporaryDirectory(dir=os.environ.get("HOME")) as card:
            with open(os.path.join(card, "A.MP4"), "wb") as f:
                f.write(b"0123456789")
            sim = self.start("--camera-port", "0", "--card", card)
            port = int(sim.ready_ports()["camera"])
            for command, state in [("tether rate 10M", "tether=up:rate=10000000:delay=0ms"),
                                   ("tether delay 40", "tether=up:rate=10000000:delay=40ms"),
                                   ("tether rate 2500k", "tether=up:rate=2500000:delay=40ms"),
                                   ("tether rate off", "tether=up:rate=off:delay=40ms"),
                                   ("tether delay 0", "tether=up:rate=off:delay=0ms")]:
                with self.subTest(command):
                    sim.command(command)
                    i = sim.command("status")
                    self.assertTrue(sim.lines[i - 1].endswith(" " + state), sim.lines[i - 1])
            for wrong in ["tether rate fast", "tether rate -5", "tether rate 10G",
                          "tether delay -1", "tether delay 600001", "tether", "tether cut now",
                          "camera-range sometimes"]:
                with self.subTest(wrong):
                    start = len(sim.lines)
                    sim.process.stdin.write(wrong + "\n")
                    sim.process.stdin.flush()
                    sim.wait_line(lambda l: l.startswith("error: ") and wrong in l, start=start)

            def ranged():
                with socket.create_connection((LOOPBACK, port), timeout=FRAME_WAIT) as s:
                    s.sendall(b"GET /sd/DCIM/100PELAG/A.MP4 HTTP/1.1\r\nRange: bytes=4-\r\n"
                              b"Connection: close\r\n\r\n")
                    return receive_exactly(s, 1000).split(b"\r\n")[0]
            self.assertEqual(ranged(), b"HTTP/1.1 206 Partial Content")
            sim.command("camera-range ignore")
            self.assertEqual(ranged(), b"HTTP/1.1 200 OK",
                             "camera-range ignore sends the whole file")
            i = sim.command("status")
            self.assertIn(":fault=none:range=ignore ", sim.lines[i - 1])

    def test_refused_command_lines(self):
        cases = [
            (["--control-port", "0", "--control-address", "0.0.0.0"], "not a loopback address"),
            (["--ground-port", "0", "--ground-address", "128.0.0.1"], "not a loopback address"),
            (["--camera-port", "0", "--camera-address", "0.0.0.0"], "not a loopback address"),
            (["--control-port", "0", "--control-address", "localhost"], "not a dotted IPv4"),
            (["--control-port", "0", "--versions", "128,1,2,3,4"], "hardware type"),
            (["--control-port", "0", "--versions", "1,32768,2,3,4"], "version must be"),
            (["--control-port", "0", "--versions", "1,2,3"], "five numbers"),
            (["--control-port", "65536"], "a port is"),
            ([], "nothing to run"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
                done = subprocess.run([sys.executable, SIMULATOR] + options, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=EXIT_WAIT)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertNotIn("READY", done.stdout)

    @unittest.skipIf(os.path.exists(os.path.join(TOOLS, "benchsim", "camera.py")),
                     "the camera part is present")
    def test_missing_camera_part_is_reported(self):
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        done = subprocess.run([sys.executable, SIMULATOR, "--camera-port", "0"], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=EXIT_WAIT)
        self.assertEqual(done.returncode, 2)
        self.assertIn("the camera part is not available", done.stderr)

    def test_loopback_other_than_127_0_0_1(self):
        sim = self.start("--control-port", "0", "--control-address", "127.0.0.2")
        port = sim.ready_ports()["control"]
        sock = socket.create_connection(("127.0.0.2", int(port)), timeout=FRAME_WAIT)
        self.addCleanup(sock.close)
        self.assertEqual(receive_exactly(sock, 4), bytes.fromhex("AA 00 00 09"))


if __name__ == "__main__":
    unittest.main()
