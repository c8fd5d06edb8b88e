"""primi in a real terminal emulator under an X server, its keys pressed as
a person presses them. TERMINAL names the emulator: xterm, urxvt or st;
each sends bytes of its own for the same key."""

import unittest

from support.running import program
from support.dialogue import assert_program_texts
from support.settings import take_build_settings
from driver_cases import DriverCases
from drivers.x11_terminal import X11Terminal
from keys import load_tests  # noqa: F401 (unittest's hook)
from xdisplay import KeyboardTest

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([program()])


class RealTerminal(X11Terminal, DriverCases, KeyboardTest):
    """The X11 terminals' driver with every driver's cases."""


if __name__ == "__main__":
    unittest.main()
