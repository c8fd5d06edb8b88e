"""primi.exe in a pseudo-console (drivers/pseudo_console.py), as Windows
Terminal, VS Code's terminal and OpenSSH's server host console programs:
every driver's cases, and what only a pseudo-console shows: keys typed
during the listing, win32-input-mode, a resize."""

import unittest

from support.dialogue import CLOSING, HEADER, assert_program_texts
from support.running import program, skip_unless, wine
from support.settings import take_build_settings
from driver_cases import LETTER, DriverCases
from drivers import ENDED_WELL
from drivers.pseudo_console import NO_WIN32_INPUT_MODE, PseudoConsoleDriver, pyte
from keys import load_tests  # noqa: F401 (unittest's hook)

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([*WINE, program()], b"\r\n")


WINE = wine()

# What a console writes to its host to ask for win32-input-mode, in which a
# terminal sends every key press and release, modifiers alone too.
WIN32_INPUT_MODE = b"\x1b[?9001h"
# xterm's sequence for a window resized to 30 rows by 100 columns, which
# the pseudo-console's host takes as its own and answers on standard error.
RESIZE = b"\x1b[8;30;100t"
RESIZED = "ResizePseudoConsole: "
NOT_IMPLEMENTED = RESIZED + "0x80004001"

NO_RESIZE = "wine does not implement ResizePseudoConsole"


@skip_unless(WINE and pyte, "needs wine and pyte (apt-get install wine python3-pyte)")
class PseudoConsole(PseudoConsoleDriver, DriverCases, unittest.TestCase):
    """The pseudo-console's driver with every driver's cases, and what only
    a pseudo-console shows."""

    def test_keys_typed_during_the_listing_do_not_end_the_wait(self):
        self.launch(b"20000\r")
        # In what the console wrote, not on the screen, which the listing
        # may have scrolled on past the header by the time it is read.
        # Without the first half's last space, which the console may write
        # as a move of the cursor.
        self.wait_until("the header", lambda: HEADER[0].rstrip() in self.written())
        self.type(b"xyz\r")
        # Keys typed once the wait had begun would end it: the test would be
        # wrong, not the program.
        self.assertNotIn(CLOSING.decode(), self.text(), "the listing ended before the keys")
        self.wait_for_the_closing_message()
        self.assert_still_waiting()
        self.press(LETTER)
        self.assertEqual(self.end(), ENDED_WELL)

    def test_modifier_keys_alone_cannot_be_pressed(self):
        # Why the runner's case of keys that send nothing is skipped here,
        # checked: should wine ask for the mode, the case can run.
        self.start(b"1\r")
        if WIN32_INPUT_MODE not in self.output:
            self.skipTest(NO_WIN32_INPUT_MODE)
        self.fail(
            "the console asks for win32-input-mode: take silent keys out of CANNOT, and press"
            " them as its records"
        )

    def test_window_resized_during_the_wait(self):
        self.start(b"1\r")
        self.type(RESIZE)
        self.wait_until("the host's answer", lambda: RESIZED in self.trace())
        if NOT_IMPLEMENTED in self.trace():
            self.skipTest(NO_RESIZE)
        self.fail("ResizePseudoConsole works here: check that a resize leaves the wait going")


if __name__ == "__main__":
    unittest.main()
