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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from benchsim import faults, vehicle  # noqa: E402
from benchsim.log import log, write_line  # noqa: E402

LOOPBACK = ipaddress.IPv4Network("127.0.0.0/8")
DEFAULT_ADDRESS = "127.0.0.1"
DEFAULT_VERSIONS = "2,300,100,200,500"
CAMERA_FAULTS = faults.FAULTS
PORT_MAX = 65535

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
  status                           print one line with the switches and counts
  quit                             stop everything and exit 0
The end of standard input quits too (unless --no-stdin; then SIGTERM or
SIGINT quits).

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
    parser.add_argument("--no-stdin", action="store_true",
                        help="read no commands from standard input")
    parser.add_argument("--allow-non-loopback", action="store_true",
                        help="allow addresses outside 127.0.0.0/8 (name one on purpose)")
    return parser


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

    def start(self):
        args = self.args
        if args.control_port is not None:
            self.control = vehicle.VehicleHost("control", args.control_address, args.control_port,
                                               vehicle.CONTROL_START, self.switches,
                                               versions=args.versions)
            self.control.start()
            self.hosts.append(self.control)
        if args.ground_port is not None:
            self.ground = vehicle.VehicleHost("ground", args.ground_address, args.ground_port,
                                              vehicle.GROUND_START, self.switches)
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
                args.camera_address, args.camera_port, self.card_dir, args.camera_fault)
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
            parts.append(f"camera=listening:{self.camera_port}:fault={self.fault}")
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
        elif name == "status" and not values:
            log("status", self.status_line())
        else:
            log("error", f"unknown command {text!r} (see --help)")
            return True
        log("ok", text)
        return True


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
            forever = threading.Event()
            while not forever.wait(3600):
                pass
        else:
            for line in iter(sys.stdin.readline, ""):
                if not sim.command(line):
                    break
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
