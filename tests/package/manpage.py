"""Reads a manual page's roff source as far as the tests need it: the
headings of the tagged paragraphs (.TP) in each section, as plain text."""

import re
import shlex

# Font changes and the escapes the pages use, and what each stands for.
ESCAPES = ((r"\-", "-"), (r"\(aq", "'"), (r"\e", "\\"), (r"\ ", " "))
FONT = re.compile(r"\\f[BIRP]")
# Macros that set their arguments in one font (joined by spaces) or in
# alternating fonts (joined without space).
ONE_FONT = {".B", ".I", ".SM", ".SB"}
ALTERNATING = {".BI", ".BR", ".IB", ".IR", ".RB", ".RI"}


def plain(line):
    """The text a line of roff prints, without its fonts."""
    if line.startswith("."):
        macro, _, rest = line.partition(" ")
        try:
            words = shlex.split(rest.replace("\\", "\\\\"), posix=True)
        except ValueError:
            words = rest.split()
        if macro in ONE_FONT:
            line = " ".join(words)
        elif macro in ALTERNATING:
            line = "".join(words)
        else:
            return ""
    line = FONT.sub("", line)
    for escape, text in ESCAPES:
        line = line.replace(escape, text)
    return line.strip()


def sections(source):
    """{section name: [(heading of each .TP, [lines of its text])]} and the
    plain lines of each section ({name: [lines]})."""
    tagged = {}
    text = {}
    section = None
    lines = source.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".SH "):
            section = plain(".B " + line[4:])
            tagged.setdefault(section, [])
            text.setdefault(section, [])
        elif section is not None and line.startswith(".TP") and i + 1 < len(lines):
            i += 1
            tagged[section].append(plain(lines[i]))
        elif section is not None and not line.startswith(".\\\""):
            shown = plain(line)
            if shown:
                text[section].append(shown)
        i += 1
    return tagged, text
