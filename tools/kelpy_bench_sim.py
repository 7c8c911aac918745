#!/usr/bin/env python3
"""Bench simulator of the vehicle for KELPY-DownLoad.

Plays the vehicle's control host, ground host and camera on loopback, so that
the program can be run and tested on a bench without the vehicle.
"""

import argparse
import ipaddress
import os
import shutil
import signal
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from benchsim import faults, vehicle  # noqa: E402
from benchsim.log import log, write_line  # noqa: E402
from benchsim.tether import Tether  # noqa: E402

LOOPBACK = ipaddress.IPv4Network("127.0.0.0/8")
DEFAULT_ADDRESS = "127.0.0.1"
DEFAULT_VERSIONS = "2,300,100,200,500"
CAMERA_FAULTS = faults.FAULTS
CAMERA_RANGE_MODES = ("honour", "ignore", "wrong")
RECORDING_FAULTS = faults.RECORDING_FAULTS
PORT_MAX = 65535
# Bounds of the tether's settings; a rate takes a k or M suffix (1000, 1000000).
TETHER_RATE_MAX = 10 ** 12
TETHER_DELAY_MAX_MS = 600_000
RATE_SUFFIXES = {"k": 1000, "m": 1000 ** 2}

EXIT_USAGE = 2
EXIT_FAILURE = 1

COMMANDS = """\
commands on standard input, one per line (each answers "ok: <command>"):
  heartbeats off | heartbeats on   control and ground hosts stop / resume their
                                   heartbeat frames (connections stay open)
  silent on | silent off           the vehicle hosts send nothing at all
                                   (no heartbeats, no version frames)
  close                            close every open vehicle connection now
  refuse on | refuse off           the vehicle hosts stop / resume accepting
                                   (listening sockets closed / reopened on the
                                   same ports)
  camera-fault F                   switch the camera fault mode (values as
                                   --camera-fault)
  camera-range M                   how recordings answer Range requests (values
                                   as --camera-range)
  recording-fault NAME R           give the recording NAME a fault of its own
                                   (values as --recording-fault; none: take it
                                   away)
  list-name NAME                   list (and count) NAME after the recordings,
                                   no file behind it (as --list-name)
  list-names none                  list no such names any more
  count-extra N                    the count says N more recordings than the
                                   list holds (as --count-extra)
  tether rate N | tether rate off  everything the simulator sends goes at most
                                   N bytes a second (k and M suffixes; 0 or off:
                                   unlimited)
  tether delay MS                  add MS milliseconds (0 or off: none) of
                                   latency to what it sends and receives
  tether cut | tether restore      silence both ways, nothing closed, nothing new
                                   accepted (a pulled cable) / back as before
  status                           print one line with the switches and counts
  quit                             stop everything and exit 0
The end of standard input quits too, unless --keep-serving (or --no-stdin);
SIGTERM or SIGINT always quits.

When every part listens, one line "READY control=<port> ground=<port>
camera=<port>" is printed ("-" for a part that does not run).
"""


class Quit(Exception):
    """Raised by the signal handlers to leave the main loop."""


def port_number(text: str) -> int:
    try:
        port = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a port number: {text!r}")
    if not 0 <= port <= PORT_MAX:
        raise argparse.ArgumentTypeError(f"a port is 0..{PORT_MAX} (0 picks a free one)")
    return port


def versions_value(text: str):
    try:
        return vehicle.parse_versions(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error))


def count_value(text: str) -> int:
    try:
        n = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a count: {text!r}")
    if n < 0:
        raise argparse.ArgumentTypeError("a count is 0 or more")
    return n


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="kelpy_bench_sim.py",
        description="Plays the vehicle's control host, ground host and camera on loopback. "
                    "A part runs only when its port option is given; port 0 picks a free port.",
        epilog=COMMANDS,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    vehicle_group = parser.add_argument_group("vehicle hosts")
    vehicle_group.add_argument("--control-address", default=DEFAULT_ADDRESS, metavar="A",
                               help="address of the control host (default %(default)s)")
    vehicle_group.add_argument("--control-port", type=port_number, metavar="N",
                               help="run the control host on this port")
    vehicle_group.add_argument("--ground-address", default=DEFAULT_ADDRESS, metavar="A",
                               help="address of the ground host (default %(default)s)")
    vehicle_group.add_argument("--ground-port", type=port_number, metavar="N",
                               help="run the ground host on this port")
    vehicle_group.add_argument("--versions", type=versions_value, default=DEFAULT_VERSIONS,
                               metavar="TYPE,HW,SW,PROTO,BOOT",
                               help="hardware type and versions in hundredths that the control "
                                    "host reports (default %(default)s; may be negative)")
    camera_group = parser.add_argument_group("camera")
    camera_group.add_argument("--camera-address", default=DEFAULT_ADDRESS, metavar="A",
                              help="address of the camera (default %(default)s)")
    camera_group.add_argument("--camera-port", type=port_number, metavar="N",
                              help="run the camera on this port")
    camera_group.add_argument("--card", metavar="DIR",
                              help="folder of recordings served as the card (created if "
                                   "missing; default: a temporary folder removed at exit)")
    camera_group.add_argument("--make-samples", type=count_value, default=0, metavar="N",
                              help="if the card holds no recordings, write N sample files")
    camera_group.add_argument("--camera-fault", choices=CAMERA_FAULTS, default="none",
                              metavar="F",
                              help="camera fault mode: " + " | ".join(CAMERA_FAULTS)
                                   + " (default %(default)s)")
    camera_group.add_argument("--camera-range", choices=CAMERA_RANGE_MODES, default="honour",
                              metavar="M",
                              help="how recordings answer Range requests: honour (206, 416), "
                                   "ignore (the whole file, 200) or wrong (206 from another "
                                   "start than asked) (default %(default)s)")
    camera_group.add_argument("--list-hidden", action="store_true",
                              help="the card's names that start with a dot are recordings "
                                   "too: listed, served and deleted")
    camera_group.add_argument("--recording-fault", action="append", default=[],
                              type=recording_fault_value, metavar="NAME=R",
                              help="give one recording a fault of its own, R one of "
                                   + " | ".join(RECORDING_FAULTS) + " (repeatable)")
    camera_group.add_argument("--list-name", action="append", default=[], type=listed_name_value,
                              metavar="NAME",
                              help="list (and count) NAME after the card's recordings, though no "
                                   "file holds it: its info and GET answer 404; %%XX stands for "
                                   "a byte, so a name may hold '/' or a newline, and be longer "
                                   "than a file name (repeatable)")
    camera_group.add_argument("--count-extra", type=count_value, default=0, metavar="N",
                              help="the count says N more recordings than the list holds")
    parser.add_argument("--no-stdin", action="store_true",
                        help="read no commands from standard input")
    parser.add_argument("--keep-serving", action="store_true",
                        help="the end of standard input does not quit (quit, SIGTERM or SIGINT "
                             "do): for a demo started without a terminal")
    parser.add_argument("--allow-non-loopback", action="store_true",
                        help="allow addresses outside 127.0.0.0/8 (name one on purpose)")
    return parser


def recording_fault_value(text: str):
    name, _, fault = text.rpartition("=")
    if not name or fault not in RECORDING_FAULTS:
        raise argparse.ArgumentTypeError(
            f"give NAME=R, R one of {' | '.join(RECORDING_FAULTS)}: {text!r}")
    return name, fault


def listed_name_value(text: str) -> bytes:
    """A name for --list-name: its bytes, %XX percent-decoded; not empty."""
    name = urllib.parse.unquote_to_bytes(text)
    if not name:
        raise argparse.ArgumentTypeError("a listed name is not empty")
    return name


def check_address(parser, option: str, text: str, allow_other: bool):
    try:
        address = ipaddress.IPv4Address(text)
    except ValueError:
        parser.error(f"{option}: not a dotted IPv4 address: {text!r}")
    if address not in LOOPBACK and not allow_other:
        parser.error(f"{option} {text} is not a loopback address (127.0.0.0/8); "
                     "give --allow-non-loopback to use it on purpose")


class Simulator:
    """The running parts and the commands that switch them."""

    def __init__(self, args):
        self.args = args
        self.switches = vehicle.Switches()
        self.hosts = []
        self.control = None
        self.ground = None
        self.camera = None
        self.camera_module = None
        self.card_dir = None
        self.temporary_card = False
        self.fault = args.camera_fault
        self.tether = Tether()

    def start(self):
        args = self.args
        if args.control_port is not None:
            self.control = vehicle.VehicleHost("control", args.control_address, args.control_port,
                                               vehicle.CONTROL_START, self.switches,
                                               versions=args.versions, tether=self.tether)
            self.control.start()
            self.hosts.append(self.control)
        if args.ground_port is not None:
            self.ground = vehicle.VehicleHost("ground", args.ground_address, args.ground_port,
                                              vehicle.GROUND_START, self.switches,
                                              tether=self.tether)
            self.ground.start()
            self.hosts.append(self.ground)
        if args.camera_port is not None:
            self.card_dir = args.card
            if self.card_dir is None:
                self.card_dir = tempfile.mkdtemp(prefix="kelpy-bench-card.")
                self.temporary_card = True
            os.makedirs(self.card_dir, exist_ok=True)
            if args.make_samples > 0:
                self.camera_module.make_samples(self.card_dir, args.make_samples)
            self.camera = self.camera_module.CameraServer(
                args.camera_address, args.camera_port, self.card_dir, args.camera_fault,
                tether=self.tether, range_mode=args.camera_range, list_hidden=args.list_hidden)
            for name, fault in args.recording_fault:
                self.camera.set_recording_fault(name, fault)
            for name in args.list_name:
                self.camera.add_listed_name(name)
            self.camera.set_count_extra(args.count_extra)
            self.camera_port = self.camera.start()
            log("camera", f"card folder {self.card_dir}")

    def ready_line(self) -> str:
        def port_of(part):
            return "-" if part is None else str(part.port)
        camera = "-" if self.camera is None else str(self.camera_port)
        return f"READY control={port_of(self.control)} ground={port_of(self.ground)} camera={camera}"

    def stop(self):
        for host in self.hosts:
            host.stop()
        if self.camera is not None:
            self.camera.stop()
        self.tether.close()
        if self.temporary_card and self.card_dir:
            shutil.rmtree(self.card_dir, ignore_errors=True)

    def status_line(self) -> str:
        def on_off(flag):
            return "on" if flag else "off"
        parts = [f"heartbeats={on_off(self.switches.heartbeats)}",
                 f"silent={on_off(self.switches.silent)}"]
        for name, host in (("control", self.control), ("ground", self.ground)):
            if host is None:
                parts.append(f"{name}=-")
            else:
                state = "refusing" if host.refusing() else "listening"
                parts.append(f"{name}={state}:{host.port}:connections={host.connection_count()}")
        if self.camera is None:
            parts.append("camera=-")
        else:
            parts.append(f"camera=listening:{self.camera_port}:fault={self.fault}"
                         f":range={self.camera.range_mode}")
            for recording, fault in sorted(self.camera.recording_faults.items()):
                parts.append(f"recording={recording}:{fault}")
            parts.append(f"card-extra=listed:{len(self.camera.listed_names)}"
                         f":counted:{self.camera.count_extra}")
        parts.append(f"tether={self.tether.state_text()}")
        return " ".join(parts)

    def command(self, line: str) -> bool:
        """Runs one command line; False when it asks to quit."""
        words = line.split()
        if not words:
            return True
        text = " ".join(words)
        name, values = words[0], words[1:]
        switch = values[0] if len(values) == 1 else None
        if name == "quit" and not values:
            log("ok", text)
            return False
        if name == "heartbeats" and switch in ("on", "off"):
            self.switches.heartbeats = switch == "on"
        elif name == "silent" and switch in ("on", "off"):
            self.switches.silent = switch == "on"
        elif name == "close" and not values:
            for host in self.hosts:
                host.close_connections()
        elif name == "refuse" and switch in ("on", "off"):
            try:
                for host in self.hosts:
                    host.set_refuse(switch == "on")
            except OSError as error:
                log("error", f"{text}: cannot listen again: {error}")
                return True
        elif name == "camera-fault" and switch is not None:
            if self.camera is None:
                log("error", f"{text}: the camera does not run")
                return True
            if switch not in CAMERA_FAULTS:
                log("error", f"{text}: the fault is one of " + " | ".join(CAMERA_FAULTS))
                return True
            self.camera.set_fault(switch)
            self.fault = switch
        elif name == "camera-range" and switch is not None:
            if self.camera is None:
                log("error", f"{text}: the camera does not run")
                return True
            if switch not in CAMERA_RANGE_MODES:
                log("error", f"{text}: the mode is one of " + " | ".join(CAMERA_RANGE_MODES))
                return True
            self.camera.set_range_mode(switch)
        elif name == "recording-fault" and len(values) == 2:
            if self.camera is None:
                log("error", f"{text}: the camera does not run")
                return True
            if values[1] not in RECORDING_FAULTS + ("none",):
                log("error", f"{text}: the fault is one of " + " | ".join(RECORDING_FAULTS)
                    + " | none")
                return True
            self.camera.set_recording_fault(values[0], values[1])
        elif name == "list-names" and switch == "none":
            if self.camera is None:
                log("error", f"{text}: the camera does not run")
                return True
            self.camera.clear_listed_names()
        elif name in ("list-name", "count-extra") and switch is not None:
            if self.camera is None:
                log("error", f"{text}: the camera does not run")
                return True
            try:
                if name == "list-name":
                    self.camera.add_listed_name(listed_name_value(switch))
                else:
                    self.camera.set_count_extra(count_value(switch))
            except (argparse.ArgumentTypeError, ValueError) as error:
                log("error", f"{text}: {error}")
                return True
        elif name == "tether" and values:
            problem = self.tether_command(values)
            if problem:
                log("error", f"{text}: {problem}")
                return True
        elif name == "status" and not values:
            log("status", self.status_line())
        else:
            log("error", f"unknown command {text!r} (see --help)")
            return True
        log("ok", text)
        return True

    def tether_command(self, values) -> str:
        """Runs "tether ..." (values without the word tether); what is wrong, or ""."""
        what, value = values[0], values[1] if len(values) == 2 else None
        if what in ("cut", "restore") and len(values) == 1:
            self.tether.set_cut(what == "cut")
        elif what == "rate" and value is not None:
            rate = rate_value(value)
            if rate is None:
                return f"a rate is 0..{TETHER_RATE_MAX} bytes a second (k, M suffixes) or off"
            self.tether.set_rate(rate)
        elif what == "delay" and value is not None:
            delay = delay_value(value)
            if delay is None:
                return f"a delay is 0..{TETHER_DELAY_MAX_MS} milliseconds or off"
            self.tether.set_delay(delay / 1000)
        else:
            return "give tether rate N, tether delay MS, tether cut or tether restore"
        return ""


def rate_value(text: str):
    """Bytes a second from "off", "0", "250000", "500k", "10M"; None when not one."""
    if text == "off":
        return 0
    factor = RATE_SUFFIXES.get(text[-1:].lower(), 1)
    digits = text[:-1] if factor != 1 else text
    if not (digits.isascii() and digits.isdigit()):
        return None
    rate = int(digits) * factor
    return rate if rate <= TETHER_RATE_MAX else None


def delay_value(text: str):
    """Milliseconds from "off" or a number such as "40" or "2.5"; None when not one."""
    if text == "off":
        return 0.0
    try:
        delay = float(text)
    except ValueError:
        return None
    return delay if 0 <= delay <= TETHER_DELAY_MAX_MS else None


def next_command():
    """The next line of standard input; "" at its end, and when there is no
    standard input at all (closed) or it cannot be read."""
    if sys.stdin is None:
        return ""
    try:
        return sys.stdin.readline()
    except (OSError, ValueError):
        return ""


def read_commands(sim) -> bool:
    """Runs the commands on standard input; False when one was quit, True at
    the end of the input."""
    for line in iter(next_command, ""):
        if not sim.command(line):
            return False
    return True


def serve_until_signal():
    forever = threading.Event()
    while not forever.wait(3600):
        pass


def main(argv=None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    allow = args.allow_non_loopback
    check_address(parser, "--control-address", args.control_address, allow)
    check_address(parser, "--ground-address", args.ground_address, allow)
    check_address(parser, "--camera-address", args.camera_address, allow)
    if args.control_port is None and args.ground_port is None and args.camera_port is None:
        parser.error("nothing to run: give --control-port, --ground-port or --camera-port")

    sim = Simulator(args)
    if args.camera_port is not None:
        try:
            from benchsim import camera
        except ImportError as error:
            sys.stderr.write("kelpy_bench_sim.py: the camera part is not available "
                             f"(tools/benchsim/camera.py: {error})\n")
            return EXIT_USAGE
        sim.camera_module = camera

    def quit_on_signal(signum, frame):
        raise Quit()

    signal.signal(signal.SIGTERM, quit_on_signal)
    signal.signal(signal.SIGINT, quit_on_signal)

    try:
        try:
            sim.start()
        except OSError as error:
            sys.stderr.write(f"kelpy_bench_sim.py: cannot listen: {error}\n")
            return EXIT_FAILURE
        write_line(sim.ready_line())
        if args.no_stdin:
            serve_until_signal()
        elif read_commands(sim) and args.keep_serving:
            log("input", "standard input ended; serving on until SIGTERM or SIGINT")
            serve_until_signal()
    except Quit:
        pass
    finally:
        # No second signal may cut the clean-up short.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        sim.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
