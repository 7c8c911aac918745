"""Log lines of the bench simulator: one line per event on standard output."""

import sys
import threading

_lock = threading.Lock()


def printable(text: str) -> str:
    """The text in ASCII: other characters as the \\xNN escapes of their UTF-8
    bytes, a name that is not UTF-8 (surrogate escapes) as its own bytes, so
    that a log line is the same whatever the output's encoding."""
    return text.encode("utf-8", "surrogateescape").decode("ascii", "backslashreplace")


def write_line(line: str) -> None:
    """Prints one whole line (see printable) and flushes it; lines of threads
    never mix."""
    with _lock:
        try:
            sys.stdout.write(printable(line) + "\n")
            sys.stdout.flush()
        except (OSError, ValueError):
            # Nobody reads any more (closed pipe): the simulator goes on.
            pass


def log(part: str, text: str) -> None:
    """Prints "<part>: <text>"."""
    write_line(f"{part}: {text}")
