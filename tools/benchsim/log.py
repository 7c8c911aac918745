"""One log line per event, shared by every part of the bench simulator."""

import sys
import threading

_lock = threading.Lock()


def log(part: str, text: str) -> None:
    """Prints "<part>: <text>" on one line and flushes it (thread-safe)."""
    with _lock:
        sys.stdout.write(f"{part}: {text}\n")
        sys.stdout.flush()
