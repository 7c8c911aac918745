#!/usr/bin/env python3
"""Points the demo's settings file at the bench simulator: sets address and
port of the given sections ([camera], [control], [ground]) and leaves every
other line of the file as it is, so that what the window saved (the backup
folder, the wait limit, the language) outlives a restart.

    demo_settings.py FILE camera=PORT control=PORT ground=PORT
"""

import os
import sys

ADDRESS = "127.0.0.1"


def updated(lines, ports):
    """The file's lines with each section's address and port set, right under
    its header; a section that is missing is added at the end."""
    out = []
    section = None
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1]
            out.append(line)
            if section in ports:
                out.extend(["address=%s\n" % ADDRESS, "port=%s\n" % ports[section]])
            continue
        key = stripped.split("=", 1)[0].strip()
        if section in ports and key in ("address", "port"):
            continue  # written under the section's header
        out.append(line)
    present = {l.strip()[1:-1] for l in lines if l.strip().startswith("[")}
    for name, port in ports.items():
        if name not in present:
            if out and out[-1].strip():
                out.append("\n")
            out.extend(["[%s]\n" % name, "address=%s\n" % ADDRESS, "port=%s\n" % port])
    return out


def main(argv):
    path = argv[1]
    ports = dict(arg.split("=", 1) for arg in argv[2:])
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
    except FileNotFoundError:
        lines = []
    if lines and not lines[-1].endswith("\n"):
        lines[-1] += "\n"
    text = "".join(updated(lines, ports))
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
