"""Log lines of the bench simulator: one line per event on standard output."""

import sys
import threading

_lock = threading.Lock()


def write_line(line: str) -> None:
    """Prints one whole line and flushes it; lines of threads never mix."""
    with _lock:
        try:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()
        except (OSError, ValueError):
            # Nobody reads any more (closed pipe): the simulator goes on.
            pass


def log(part: str, text: str) -> None:
    """Prints "<part>: <text>"."""
    write_line(f"{part}: {text}")
