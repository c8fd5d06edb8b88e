"""The host records' driver: console_driver records runs primi.exe in its
console, writes each case's records as Windows' own console host writes
them, in one call (or in the pieces that ~MS parts) once the wait is
ready, and says how the wait took them. On Windows that is a console of
its own, which the system's console host serves; under wine, which gives no
console to a program started without a terminal, a pseudo-console of
wine's."""

import os
import shutil
import subprocess
import tempfile

from support.dialogue import assert_dialogue_shown
from support.running import TIMEOUT, program, wait_until, windows_path, wine
from driver_cases import LETTER, Press
from wine_console import TRACE, blocked_in_a_read, ended


def console_driver():
    """The program that drives the console, as the build names it."""
    return os.environ["CONSOLE_DRIVER"]


def paste_steps(writes):
    """The steps of console_driver records for a paste written in pieces
    (pastes.py): each piece's text, then its pause."""
    steps = []
    for index, (pause, piece) in enumerate(writes):
        if index > 0:
            steps.append("~%d" % round(pause * 1000))
        steps.append("paste:" + piece.hex())
    return steps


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


class HostRecordsDriver:
    """The host records' driver, which takes a whole case at once:
    console_driver records starts primi.exe with the case's reply on a
    pipe, writes the records of the case's keys and records once the wait
    is ready, and reports how the wait took them."""

    CANNOT = {
        "screen": "primi.exe writes to a null device here",
        "typing ahead": "primi.exe reads its reply from a pipe here, so nothing is typed ahead",
        "writes": "the console host makes records of a terminal's writes in the pseudo-console"
        " tier; the records of a paste in pieces are records.txt's paste_in_pieces",
    }

    def run_case(self, case):
        # The keys by their names and a case of records.txt by its own:
        # console_driver takes their records from the tables of the case
        # files, as values.
        steps = [
            "key:" + action.key.name if isinstance(action, Press) else "case:" + action.case
            for action in case.inputs
        ]
        facts = self.run_driver("ends" if case.ends else "waits", steps, case.reply)
        # Whatever ended it, nothing of the wait is left for the next
        # reader, and the mode is the one before it.
        ended = {"status": "0", "mode_restored": "yes", "left": "0", "left_narrow": "0"}
        if not case.ends:
            ended["still_waiting"] = "yes"
        self.assertEqual(facts, ended, " ".join(steps))

    def run_driver(self, expected, steps, reply=b"1\r"):
        """The driver's facts of one run of console_driver records with
        those steps, as a dictionary: primi.exe gets the reply's line on a
        pipe, and the letter ends a wait that must go on."""
        line = reply.decode()
        if line.count("\r") != 1 or not line.endswith("\r"):
            raise AssertionError("a reply on a pipe is one line: %r" % reply)
        reply = line[:-1]
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        report = os.path.join(folder, "report")
        if wine():
            # Its paths as the Windows programs name them; the driver hosts
            # a pseudo-console, and in it writes the records. The console
            # host traces on the host's standard error.
            driver, report_path, primi = (
                windows_path(path) for path in (console_driver(), report, program())
            )
            command = [*wine(), console_driver(), "pseudo-console", driver, "records", report_path]
            console = {"env": dict(os.environ, WINEDEBUG=TRACE)}
        else:
            primi = program()
            command = [console_driver(), "records", report]
            console = {"creationflags": subprocess.CREATE_NEW_CONSOLE}
        command += [str(TIMEOUT), primi, reply, LETTER.name, expected, *steps]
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
        if status == 0 and expected != "break":
            with open(report + ".output", "rb") as output:
                assert_dialogue_shown(output.read())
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
        if wine() and driver.poll() is None:
            wait_until(
                "primi.exe blocked in its read again, or ending",
                lambda: blocked_in_a_read(read(errors)) or ended(read(errors)),
            )
            if ended(read(errors)):
                self.fail("the wait ended without a key")
        with open(report + ".go", "w"):
            pass
