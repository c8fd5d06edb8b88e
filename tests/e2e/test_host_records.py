"""primi.exe's key wait given the records that Windows' own console host
writes, and wine's does not: each key's press as keys.txt gives it, and a
paste, a character on the release of Alt, a dead key, the cases of
tests/cases/records.txt marked host. console_driver records runs primi.exe
in its console, writes each case's records in one call (or in the pieces
that ~MS parts) once the wait is ready, and says how the wait took them.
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
from driver import DriverCases
from keys import load_tests  # noqa: F401 (unittest's hook)

take_build_settings(__name__)

WINE = wine()
CONSOLE_DRIVER = os.environ["CONSOLE_DRIVER"]

VK_RETURN = 0x0D


def paste(text):
    """A paste as the host writes it: a press and a release a character,
    with CR LF as one Enter. Letters, spaces and line ends only."""
    records = []
    for character in text.decode().replace("\r\n", "\r"):
        code = VK_RETURN if character == "\r" else ord(character.upper())
        records += ["+%x/%x" % (code, ord(character)), "-%x/%x" % (code, ord(character))]
    return records


class HostRecords(DriverCases, unittest.TestCase):
    """The host records' driver, which takes a whole case at once:
    console_driver records starts primi.exe with the reply 1 on a pipe,
    writes the records of the case's keys and records once the wait is
    ready, and reports how the wait took them."""

    CANNOT = {
        "screen": "primi.exe writes to a null device here",
        "typing ahead": "primi.exe reads its reply from a pipe here, so nothing is typed ahead",
        "writes": "the console host makes records of a terminal's writes in the pseudo-console"
        " tier; the records of a paste in pieces are records.txt's paste_in_pieces",
    }

    def run_case(self, case):
        code_page, records = 0, []
        for method, argument in case.inputs:
            if method == "press":
                records.append(argument.record)
            else:
                code_page, written = argument
                records += [
                    word
                    for record in written
                    for word in (paste(record) if isinstance(record, bytes) else [record])
                ]
        facts = self.run_driver("ends" if case.ends else "waits", records, code_page)
        # Whatever ended it, nothing of the wait is left for the next
        # reader, and the mode is the one before it.
        ended = {"status": "0", "mode_restored": "yes", "left": "0", "left_narrow": "0"}
        if not case.ends:
            ended["still_waiting"] = "yes"
        self.assertEqual(facts, ended, " ".join(records))

    def run_driver(self, expected, records, code_page):
        """The driver's facts of one run, as a dictionary."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        report = os.path.join(folder, "report")
        if WINE:
            # Its paths as the Windows programs name them; the driver hosts
            # a pseudo-console, and in it writes the records.
            driver, report_path, primi = (
                windows_path(path) for path in (CONSOLE_DRIVER, report, program())
            )
            command = [*WINE, CONSOLE_DRIVER, "pseudo-console", driver, "records", report_path]
            console = {}
        else:
            primi = program()
            command = [CONSOLE_DRIVER, "records", report]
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
                "console_driver records ended with status %d: %s %s"
                % (done.returncode, said, done.stderr.decode(errors="replace").strip())
            )
        return dict(word.split("=", 1) for word in said.split())

    def test_ctrl_break(self):
        if WINE:
            self.skipTest(
                "wine 8 delivers no console control event that GenerateConsoleCtrlEvent sends"
            )
        # The default action ends primi.exe with STATUS_CONTROL_C_EXIT, and
        # its handler has put the mode back first.
        facts = self.run_driver("break", [], 0)
        self.assertEqual(
            facts,
            {"status": "0xc000013a", "mode_restored": "yes", "left": "0", "left_narrow": "0"},
        )


if __name__ == "__main__":
    unittest.main()
