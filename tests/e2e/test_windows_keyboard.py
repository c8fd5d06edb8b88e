"""primi.exe in wine's console window under an X server, its keys pressed
as a person presses them (drivers/console_window.py): every driver's cases,
keys typed during the shell's line, and letters beyond ASCII at two code
pages."""

import os
import re
import unittest

from support.running import program, wait_until, wine
from support.dialogue import assert_program_texts
from support.settings import take_build_settings
from driver_cases import DriverCases
from drivers.console_window import ConsoleWindowDriver
from keys import load_tests  # noqa: F401 (unittest's hook)
from wine_console import READ_WAITING, RECORD_READ, RECORD_WRITTEN
from xdisplay import ITALIAN_LETTERS, KeyboardTest

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([*WINE, program()], b"\r\n")


WINE = wine()


class ConsoleWindow(ConsoleWindowDriver, DriverCases, KeyboardTest):
    """wine's console window's driver with every driver's cases, and what
    only the console window shows: keys typed during the shell's line, and
    letters beyond ASCII at two code pages."""

    def check_the_end(self, run, type_ahead="", code_page=None):
        """primi.exe ended with status 0 and the console's line input is
        back: the shell gets the whole line."""
        self.assertEqual(self.read(run, "status"), "0")
        line = "end of the line"
        self.assertEqual(self.finish_run(run, line, type_ahead, code_page), line)

    def test_keys_typed_ahead_during_the_shells_line(self):
        with self.screenshot_on_failure("wineconsole-typed-ahead"):
            run, _ = self.start_run()
            self.display.press("a")
            # The next run's reply and a line after it, typed while the shell
            # still reads, reach the console long before primi.exe starts.
            before = len(self.traced())
            self.check_the_end(run, type_ahead="1\nxyz\n")
            self.run, self.wait_start = run, start = self.start_run(reply_typed=True)
            self.key_events = 0
            # A press and a release for each key.
            self.assertGreaterEqual(
                self.traced()[before:start].count(RECORD_WRITTEN),
                2 * len("end of the line\n1\nxyz\n"),
                "the keys typed ahead came after the wait began",
            )
            # Had they been left, the wait would have read them before it
            # first found nothing to read.
            traced = self.traced()
            self.assertNotIn(
                RECORD_READ,
                traced[start : traced.index(READ_WAITING, start)],
                "the wait read keys typed ahead",
            )
            self.assert_still_waiting()
            self.display.press("a")
            self.check_the_end(run)

    def first_code_page(self):
        """The console's own code page, once the driver has said it."""

        def said():
            try:
                with open(os.path.join(self.folder, "code_page")) as chcp:
                    found = re.search(r"(\d+)\s*\n", chcp.read())
            except FileNotFoundError:
                return None
            return found and found.group(1)

        return wait_until("the driver saying the console's code page", said)

    def switch_code_page(self, code_page):
        """Ends a run, and has the driver switch the console's code page."""
        if KeyboardTest.failed:
            return
        run, _ = self.start_run()
        self.display.press("a")
        self.check_the_end(run, code_page=code_page)

    def test_italian_letters_at_code_pages_65001_and_850(self):
        """A console host may give a letter beyond ASCII without its
        character at some code pages; it ends the wait all the same."""
        self.addCleanup(self.switch_code_page, self.first_code_page())
        for code_page in ["65001", "850"]:
            self.switch_code_page(code_page)
            for letter in ITALIAN_LETTERS:
                if KeyboardTest.failed:
                    break
                name = "wineconsole-%s-%s" % (code_page, letter)
                with self.subTest(code_page=code_page, letter=letter), self.screenshot_on_failure(
                    name
                ):
                    run, _ = self.start_run()
                    self.display.press(letter)
                    self.check_the_end(run)


if __name__ == "__main__":
    unittest.main()
