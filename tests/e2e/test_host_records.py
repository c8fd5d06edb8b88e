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

from support.running import TIMEOUT, program, wait_until, windows_path, wine
from support.dialogue import assert_program_texts
from support.settings import take_build_settings
from driver import DriverCases
from keys import load_tests  # noqa: F401 (unittest's hook)
from pastes import as_vs_code_writes, paste_text
from wine_console import TRACE, blocked_in_a_read, ended

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([*WINE, program()], b"\r\n")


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


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read().strip()
    except FileNotFoundError:
        return ""


def said_by(errors):
    """What wine and the driver said on standard error, but the trace."""
    return " ".join(line for line in read(errors).splitlines() if ":trace:" not in line)


def end(driver):
    if driver.poll() is None:
        driver.kill()
    driver.wait(timeout=TIMEOUT)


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
            # a pseudo-console, and in it writes the records. The console
            # host traces on the host's standard error.
            driver, report_path, primi = (
                windows_path(path) for path in (CONSOLE_DRIVER, report, program())
            )
            command = [*WINE, CONSOLE_DRIVER, "pseudo-console", driver, "records", report_path]
            console = {"env": dict(os.environ, WINEDEBUG=TRACE)}
        else:
            primi = program()
            command = [CONSOLE_DRIVER, "records", report]
            console = {"creationflags": subprocess.CREATE_NEW_CONSOLE}
        command += [str(TIMEOUT), primi, expected, str(code_page), *records]
        errors = os.path.join(folder, "errors")
        with open(errors, "wb") as written:
            driver = subprocess.Popen(
                command,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=written,
                **console
            )
        self.addCleanup(end, driver)
        if expected in ("waits", "pasted"):
            self.let_go_once_it_waits(driver, report, errors)
        status = driver.wait(timeout=3 * TIMEOUT)
        said = read(report)
        if status != 0 or not said:
            self.fail(
                "console_driver records ended with status %d: %s %s"
                % (status, said, said_by(errors))
            )
        return dict(word.split("=", 1) for word in said.split())

    def let_go_once_it_waits(self, driver, report, errors):
        """Lets the driver press the letter once the wait, which it has seen
        read every record and keep the mode, is blocked in its read again: a
        wait that has ended reads on until the input is quiet, and would
        take the letter too. Only wine's console host traces its reads; on
        Windows itself the letter follows at once."""
        wait_until(
            "console_driver seeing the wait read every record, or ending",
            lambda: os.path.exists(report + ".waiting") or driver.poll() is not None,
        )
        if WINE and driver.poll() is None:
            wait_until(
                "primi.exe blocked in its read again, or ending",
                lambda: blocked_in_a_read(read(errors)) or ended(read(errors)),
            )
            if ended(read(errors)):
                self.fail("the wait ended without a key")
        with open(report + ".go", "w"):
            pass

    def test_paste_into_the_prompt_across_the_wait_start(self):
        # A paste in VS Code's pieces, the host's records of each piece
        # written as a pseudo-console's host writes them, as primi.exe reads
        # its reply and as its wait begins: none of it ends the wait.
        records = []
        for _, piece in as_vs_code_writes(paste_text(1500)):
            records += paste(piece) + ["~5"]
        facts = self.run_driver("pasted", records, 0)
        self.assertEqual(
            facts,
            {
                "still_waiting": "yes",
                "status": "0",
                "mode_restored": "yes",
                "left": "0",
                "left_narrow": "0",
            },
        )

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
