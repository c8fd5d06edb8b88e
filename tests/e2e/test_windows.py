"""primi.exe, cross-built for Windows, run under wine (or natively on Windows)."""

import shutil
import unittest

from support.dialogue import (
    REPLIES,
    assert_output,
    assert_program_texts,
    error_output,
    piped_output,
)
from support.running import program, run_without_terminal, skip_unless, wine
from support.settings import take_build_settings
from driver_cases import DriverCases
from drivers.tmux_console import TmuxConsole
from keys import load_tests  # noqa: F401 (unittest's hook)

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([*WINE, program()], b"\r\n")


WINE = wine()


def command(*args):
    return [*WINE, program(), *args]


def run_primi(reply):
    """primi.exe's run with the reply on a pipe. It writes the prompt before
    anything else, so a run that wrote nothing never started."""
    result = run_without_terminal(command(), reply)
    if not result.stdout and WINE:
        raise AssertionError(
            "wine could not start primi.exe (status %d); wine said: %s"
            % (result.returncode, result.stderr.decode(errors="replace").strip() or "nothing")
        )
    return result


class PipedReplies(unittest.TestCase):
    """Standard output is a text stream: a file or pipe holds CRLF line ends."""

    def test_replies(self):
        for reply, header, numbers, error in REPLIES:
            with self.subTest(reply=reply):
                result = run_primi(reply)
                assert_output(result.stdout, piped_output(header, numbers, b"\r\n"))
                assert_output(result.stderr, error_output(error, b"\r\n"), "standard error")
                self.assertEqual(result.returncode, 0)


@skip_unless(WINE and shutil.which("tmux"), "needs wine and tmux (apt-get install wine tmux)")
class Console(TmuxConsole, DriverCases, unittest.TestCase):
    """wine's console in a tmux pane with every driver's cases."""


if __name__ == "__main__":
    unittest.main()
