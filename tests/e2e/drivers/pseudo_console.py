"""The pseudo-console's driver: primi.exe in a pseudo-console, where
Windows Terminal, VS Code's terminal and OpenSSH's server host console
programs: each key goes in as the VT bytes a terminal sends for it, the
console host turns them into input records, and the screen comes back as
VT, drawn here by pyte.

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

from support.running import TIMEOUT, program, windows_path, wine
from drivers.console_screen import ConsoleScreen
from wine_console import TRACE

try:
    import pyte
except ImportError:
    pyte = None


CTRL_C_ENDS_THE_CONSOLE = (
    "wine's console host ends the whole console on byte 3, so Ctrl+C cannot be pressed as a key"
)
NO_WIN32_INPUT_MODE = (
    "wine's console host neither asks for win32-input-mode (ESC [ ? 9001 h) nor reads it,"
    " so Shift, Ctrl, Alt or a lock key alone cannot reach a program through it"
)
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


class PseudoConsoleDriver(ConsoleScreen):
    """The pseudo-console's driver."""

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
        console_driver = os.environ["CONSOLE_DRIVER"]
        driver = windows_path(console_driver)
        self.command = [*wine(), console_driver, "pseudo-console", driver, "shell"]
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
