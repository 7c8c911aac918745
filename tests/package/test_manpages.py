"""The manual pages against the programs they describe: kelpy-offload(1)
names every command, option and exit status of `kelpy-offload --help`, and
nothing it does not know; both pages name every key of the settings file;
man reads both without a warning."""

import os
import re
import subprocess
import unittest

import manpage

PAGES = {"KELPY-DownLoad": "KELPY-DownLoad.1", "kelpy-offload": "kelpy-offload.1"}
RUN_S = 30
OPTION = re.compile(r"--[a-z][a-z-]*")


def setUpModule():
    home = os.environ.get("HOME", "")
    if not os.path.basename(home).startswith("kelpy-test."):
        raise RuntimeError("tests must run under tests/isolate.sh")


def read_page(program):
    with open(os.path.join(os.environ["KELPY_MAN_DIR"], PAGES[program]), encoding="utf-8") as f:
        return f.read()


def settings_keys():
    """The keys the settings unit reads, from its header."""
    path = os.path.join(os.environ["KELPY_SOURCE_DIR"], "settings", "Settings.h")
    with open(path, encoding="utf-8") as f:
        keys = re.findall(r'\w+Key\s*=\s*"([a-z_]+/[a-z_]+)"', f.read())
    if not keys:
        raise AssertionError("no settings keys found in " + path)
    return set(keys)


def offload_help():
    """`kelpy-offload --help` in English: {heading: [(synopsis, description)]}
    and the whole text."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("LANG", None)
    env.pop("LC_MESSAGES", None)
    result = subprocess.run([os.environ["KELPY_OFFLOAD"], "--help"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_S)
    if result.returncode != 0:
        raise AssertionError("kelpy-offload --help: status %d" % result.returncode)
    text = result.stdout.decode()
    blocks = {}
    heading = None
    for line in text.splitlines():
        if line and not line.startswith(" ") and line.endswith(":"):
            heading = line[:-1]
            blocks[heading] = []
        elif line.startswith("  ") and heading:
            # The synopsis and the description stand apart by two spaces or more.
            synopsis, _, description = line.strip().partition("  ")
            blocks[heading].append((synopsis.strip(), description.strip()))
    return blocks, text


class OffloadPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.blocks, cls.help = offload_help()
        cls.tagged, cls.text = manpage.sections(read_page("kelpy-offload"))

    def test_commands(self):
        said = [synopsis for synopsis, _ in self.blocks.get("Commands", [])]
        self.assertTrue(said, "--help lists no commands:\n" + self.help)
        self.assertEqual(sorted(self.tagged.get("COMMANDS", [])), sorted(said),
                         "the page's COMMANDS and --help's commands differ")

    def test_options(self):
        in_help = set(OPTION.findall(self.help))
        in_page = {heading.split()[0] for heading in self.tagged.get("OPTIONS", [])}
        self.assertEqual(in_page, in_help,
                         "the page's OPTIONS and the options --help names differ")
        # Each option with a value is shown with it, as --help shows it.
        for synopsis, _ in self.blocks.get("Options", []):
            self.assertIn(synopsis, self.tagged["OPTIONS"],
                          "the page shows %s otherwise than --help" % synopsis)

    def test_exit_statuses(self):
        lines = [line for line in self.help.splitlines() if line.startswith("Exit status")]
        self.assertTrue(lines, "--help names no exit status:\n" + self.help)
        in_help = set()
        for line in lines:
            in_help |= set(re.findall(r"\b(\d+) ", line.partition(":")[2]))
        self.assertEqual(set(self.tagged.get("EXIT STATUS", [])), in_help,
                         "the page's EXIT STATUS and --help's exit statuses differ")

    def test_examples_use_its_commands(self):
        commands = {synopsis.split()[0] for synopsis, _ in self.blocks["Commands"]}
        examples = [line.split() for line in self.text.get("EXAMPLES", [])
                    if line.startswith("kelpy-offload ")]
        self.assertTrue(examples, "the page has no example command")
        for words in examples:
            self.assertIn(words[1], commands, "an example runs a command that does not exist: "
                          + " ".join(words))
            for word in words[2:]:
                if word.startswith("--"):
                    self.assertIn(word, self.help, "an example uses an unknown option: "
                                  + " ".join(words))


class BothPagesTest(unittest.TestCase):
    def test_settings_keys(self):
        keys = settings_keys()
        for program in PAGES:
            with self.subTest(page=program):
                tagged, _ = manpage.sections(read_page(program))
                self.assertEqual(set(tagged.get("SETTINGS", [])), keys,
                                 "the page's SETTINGS and the settings unit's keys differ")

    def test_sections(self):
        for program in PAGES:
            with self.subTest(page=program):
                tagged, text = manpage.sections(read_page(program))
                for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS",
                                "EXIT STATUS", "SETTINGS", "FILES", "EXAMPLES"):
                    self.assertTrue(tagged.get(section) or text.get(section),
                                    "section %s is missing or empty" % section)
                self.assertTrue(text["NAME"][0].startswith(program + " - "),
                                "NAME does not start with the program's name: %s" % text["NAME"])

    def test_man_reads_them_without_warnings(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        for program in PAGES:
            with self.subTest(page=program):
                path = os.path.join(os.environ["KELPY_MAN_DIR"], PAGES[program])
                result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=RUN_S)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(result.stderr.decode(errors="replace"), "",
                                 "man warns about the page")
                self.assertIn(program, result.stdout.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
