"""primi.exe in a pseudo-console, where Windows Terminal, VS Code's terminal
and OpenSSH's server host console programs: each key goes in as the VT bytes
a terminal sends for it, the console host turns them into input records,
and the screen comes back as VT, drawn here by pyte.

console_driver, as a pseudo-console's host, makes the pseudo-console and
relays its input and output; as a shell, in it, it starts primi.exe, and
once primi.exe has ended writes its status and the console input's mode
before and after it. Beside primi.exe it makes a file once the wait has
read the records it wrote after the mode became 0: from then on the wait
is known to be reading."""

import os
import shutil
import subprocess
import tempfile
import unittest

from support.dialogue import CLOSING, HEADER, assert_program_texts
from support.running import (
    TIMEOUT,
    program,
    skip_unless,
    windows_path,
    wine,
)
from support.settings import take_build_settings
from console_screen import ConsoleScreenDriver
from driver import ENDED_WELL, LETTER
from keys import load_tests  # noqa: F401 (unittest's hook)
from wine_console import TRACE

try:
    import pyte
except ImportError:
    pyte = None

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([*WINE, program()], b"\r\n")


WINE = wine()
CONSOLE_DRIVER = os.environ.get("CONSOLE_DRIVER", "")

# What a console writes to its host to ask for win32-input-mode, in which a
# terminal sends every key press and release, modifiers alone too.
WIN32_INPUT_MODE = b"\x1b[?9001h"
# xterm's sequence for a window resized to 30 rows by 100 columns, which
# the pseudo-console's host takes as its own and answers on standard error.
RESIZE = b"\x1b[8;30;100t"
RESIZED = "ResizePseudoConsole: "
NOT_IMPLEMENTED = RESIZED + "0x80004001"

CTRL_C_ENDS_THE_CONSOLE = (
    "wine's console host ends the whole console on byte 3, so Ctrl+C cannot be pressed as a key"
)
NO_WIN32_INPUT_MODE = (
    "wine's console host neither asks for win32-input-mode (ESC [ ? 9001 h) nor reads it,"
    " so Shift, Ctrl, Alt or a lock key alone cannot reach a program through it"
)
NO_RESIZE = "wine does not implement ResizePseudoConsole"
NO_RECORDS = (
    "a pseudo-console's host makes the records of what its terminal writes; test_host_records"
    " writes the records of Windows' own host"
)


def end_the_host(host):
    # Its job object ends every program it started with it.
    if host.poll() is None:
        host.kill()
    host.wait(timeout=TIMEOUT)
    host.stdin.close()
    host.stdout.close()


@skip_unless(WINE and pyte, "needs wine and pyte (apt-get install wine python3-pyte)")
class PseudoConsole(ConsoleScreenDriver, unittest.TestCase):
    CANNOT = {
        "ctrl_c": CTRL_C_ENDS_THE_CONSOLE,
        "silent keys": NO_WIN32_INPUT_MODE,
        "records": NO_RECORDS,
    }

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.records_read = os.path.join(self.folder, "records_read")
        self.errors = os.path.join(self.folder, "host_errors")
        driver = windows_path(CONSOLE_DRIVER)
        self.command = [*WINE, CONSOLE_DRIVER, "pseudo-console", driver, "shell"]
        self.command += [windows_path(program()), windows_path(self.records_read)]

    def launch(self, reply):
        """Starts primi.exe in a new pseudo-console, waits for its prompt and
        types the reply."""
        self.forget_the_last_start()
        with open(self.errors, "wb") as errors:
            # The console host that the pseudo-console starts traces on the
            # host's standard error.
            self.host = subprocess.Popen(
                self.command,
                stdin=subprocess.PIPE,
                stdout=subprocess.PIPE,
                stderr=errors,
                env=dict(os.environ, WINEDEBUG=TRACE),
            )
        self.addCleanup(end_the_host, self.host)
        os.set_blocking(self.host.stdout.fileno(), False)
        self.output = b""
        self.terminal = pyte.Screen(80, 24)
        self.stream = pyte.ByteStream(self.terminal)
        self.wait_until("the prompt", lambda: self.prompt_shown() or self.host.poll() is not None)
        if not self.prompt_shown():
            said = "\n".join(line for line in self.trace().splitlines() if ":trace:" not in line)
            self.fail(
                "the pseudo-console's host ended with status %d before the prompt; wine and"
                " the host said: %s; the screen: %r"
                % (self.host.returncode, said.strip() or "nothing", self.screen())
            )
        self.type(reply)

    def type(self, data):
        try:
            self.host.stdin.write(data)
            self.host.stdin.flush()
        except BrokenPipeError:
            self.fail(
                "the console's host ended before it took %r: primi.exe and its shell had"
                " ended; the screen: %r" % (data[:40], self.screen())
            )

    def type_line(self, text):
        self.type(text.encode() + b"\r")

    def trace(self):
        with open(self.errors, errors="replace") as errors:
            return errors.read()

    def written(self):
        """All that the console has written so far, as VT."""
        self.screen()
        return self.output

    def screen(self):
        """The screen's lines, read from all the host has written so far."""
        try:
            while data := os.read(self.host.stdout.fileno(), 65536):
                self.output += data
                self.stream.feed(data)
        except BlockingIOError:
            pass
        lines = [line.rstrip() for line in self.terminal.display]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def end(self):
        ended = super().end()
        self.assertEqual(self.host.wait(timeout=TIMEOUT), 0)
        return ended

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
