"""primi.exe's key wait given the records that Windows' own console host
writes, and wine's does not: a paste, a character on the release of Alt, a
dead key. host_records.cpp runs primi.exe in its console, writes each case's
records in one call once the wait is ready, and says how the wait took them.
On Windows that is a console of its own, which the system's console host
serves; under wine, which gives no console to a program started without a
terminal, a pseudo-console of wine's."""

import os
import shutil
import subprocess
import tempfile
import unittest

from support.running import TIMEOUT, program, windows_path, wine
from support.settings import take_build_settings

take_build_settings(__name__)

WINE = wine()
HOST_RECORDS = os.environ["HOST_RECORDS"]
PSEUDO_CONSOLE_HOST = os.environ.get("PSEUDO_CONSOLE_HOST", "")

# Virtual-key codes, and dwControlKeyState's bits, as the host writes them.
VK_RETURN, VK_CONTROL, VK_MENU = 0x0D, 0x11, 0x12
VK_OEM_1, VK_OEM_6, VK_OEM_7 = 0xBA, 0xDD, 0xDE  # è, the French ^ and à on their keyboards
LEFT_ALT_PRESSED, LEFT_CTRL_PRESSED = 0x0002, 0x0008


def key(sign, virtual_key_code, character, state):
    record = "%s%x" % (sign, virtual_key_code)
    if character:
        record += "/%x" % ord(character)
    if state:
        record += "@%x" % state
    return record


def press(virtual_key_code, character="", state=0):
    return key("+", virtual_key_code, character, state)


def release(virtual_key_code, character="", state=0):
    return key("-", virtual_key_code, character, state)


def typed(virtual_key_code, character="", state=0):
    return [press(virtual_key_code, character, state), release(virtual_key_code, character, state)]


def paste(text):
    """A paste as the host writes it: a press and a release a character,
    with CR LF as one Enter. Letters and line ends only."""
    records = []
    for character in text.replace("\r\n", "\r"):
        records += typed(VK_RETURN if character == "\r" else ord(character.upper()), character)
    return records


# The case, whether its records end the wait, and the code page to set.
CASES = [
    ("one letter", "ends", typed(ord("A"), "a"), 0),
    ("a paste of abc", "ends", paste("abc"), 0),
    ("a paste of two lines", "ends", paste("ver\r\nvol\r\n"), 0),
    # As the host writes a paste that a terminal, VS Code's, writes in
    # pieces a few milliseconds apart: the wait reads on until none comes.
    (
        "a paste of three lines in pieces",
        "ends",
        paste("echo one\r") + ["~5"] + paste("echo two\r") + ["~5"] + paste("echo three\r"),
        0,
    ),
    # A character that is not on the keyboard comes whole on Alt's release,
    # with nothing else at code page 65001.
    (
        "Alt, then the euro sign on its release",
        "ends",
        [press(VK_MENU, state=LEFT_ALT_PRESSED), release(VK_MENU, "\u20ac")],
        65001,
    ),
    ("Alt alone", "waits", [press(VK_MENU, state=LEFT_ALT_PRESSED), release(VK_MENU)], 0),
    ("a dead key alone", "waits", typed(VK_OEM_6), 0),
    ("a dead key, then ê", "ends", typed(VK_OEM_6) + typed(ord("E"), "\u00ea"), 0),
    (
        "Ctrl+;",
        "ends",
        [press(VK_CONTROL, state=LEFT_CTRL_PRESSED)]
        + typed(VK_OEM_1, state=LEFT_CTRL_PRESSED)
        + [release(VK_CONTROL)],
        0,
    ),
    ("à", "ends", typed(VK_OEM_7, "\u00e0"), 0),
    # The narrow form of the read would leave the rest of its bytes for the
    # next program that reads so.
    ("è at code page 65001", "ends", typed(VK_OEM_1, "\u00e8"), 65001),
]


class HostRecords(unittest.TestCase):
    def run_case(self, expected, records, code_page):
        """host_records' facts of one run, as a dictionary."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        report = os.path.join(folder, "report")
        if WINE:
            # Its paths as the Windows programs name them.
            host, helper, report_path, primi = (
                windows_path(path)
                for path in (PSEUDO_CONSOLE_HOST, HOST_RECORDS, report, program())
            )
            command, console = [*WINE, host, helper, report_path], {}
        else:
            primi = program()
            command = [HOST_RECORDS, report]
            console = {"creationflags": subprocess.CREATE_NEW_CONSOLE}
        command += [str(TIMEOUT), primi, expected, str(code_page), *records]
        done = subprocess.run(
            command,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=3 * TIMEOUT,
            check=False,
            **console,
        )
        said = ""
        if os.path.exists(report):
            with open(report, encoding="utf-8") as file:
                said = file.read().strip()
        if done.returncode != 0 or not said:
            self.fail(
                "host_records ended with status %d: %s %s"
                % (done.returncode, said, done.stderr.decode(errors="replace").strip())
            )
        return dict(word.split("=", 1) for word in said.split())

    def test_records(self):
        for name, expected, records, code_page in CASES:
            with self.subTest(name, records=" ".join(records)):
                facts = self.run_case(expected, records, code_page)
                # Whatever ended it, nothing of the wait is left for the
                # next reader, and the mode is the one before it.
                ended = {"status": "0", "mode_restored": "yes", "left": "0", "left_narrow": "0"}
                if expected == "waits":
                    ended["still_waiting"] = "yes"
                self.assertEqual(facts, ended)

    def test_ctrl_break(self):
        if WINE:
            self.skipTest(
                "wine 8 delivers no console control event that GenerateConsoleCtrlEvent sends"
            )
        # The default action ends primi.exe with STATUS_CONTROL_C_EXIT, and
        # its handler has put the mode back first.
        facts = self.run_case("break", [], 0)
        self.assertEqual(
            facts,
            {"status": "0xc000013a", "mode_restored": "yes", "left": "0", "left_narrow": "0"},
        )


if __name__ == "__main__":
    unittest.main()
