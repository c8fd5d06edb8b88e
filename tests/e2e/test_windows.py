"""primi.exe, cross-built for Windows, run under wine (or natively on Windows)."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from dialogue import CLOSING, ERRORS, PROMPT, piped_output, program

WINE = os.environ.get("WINE", "")
TIMEOUT = 60


def command(*args):
    return ([WINE] if WINE else []) + [program(), *args]


class PipedReplies(unittest.TestCase):
    """Standard output is a text stream: a file or pipe holds CRLF line ends."""

    CASES = [
        (b"10\r\n", 10, [1, 2, 3, 5, 7], None),
        (b"10\n", 10, [1, 2, 3, 5, 7], None),
        (b"1\n", 1, [1], None),
        (b"-5\n", -5, [], None),
        (b"\r\n  12abc\r\n", 12, [1, 2, 3, 5, 7, 11], None),
        (b"0x1F\n", 0, [], None),
        (b"abc\n", 0, [], "no_number"),
        (b"2147483648\n", 0, [], "out_of_range"),
        (b"", 0, [], "no_input"),
    ]

    def test_replies(self):
        for reply, header, numbers, error in self.CASES:
            with self.subTest(reply=reply):
                # No console is attached in a new session without a terminal,
                # so the key wait ends at once.
                result = subprocess.run(command(), input=reply, capture_output=True,
                                        start_new_session=True, timeout=TIMEOUT, check=False)
                self.assertEqual(result.stdout, piped_output(header, numbers, b"\r\n"))
                self.assertEqual(result.stderr, ERRORS[error] + b"\r\n" if error else b"")
                self.assertEqual(result.returncode, 0)


@unittest.skipUnless(WINE and shutil.which("tmux"), "needs wine and tmux")
class Console(unittest.TestCase):
    """A run in wine's console, drawn in a tmux pane and read back as text."""

    def setUp(self):
        self.socket = os.path.join(tempfile.mkdtemp(), "tmux")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.socket))
        self.addCleanup(self.tmux, "kill-server", check=False)
        self.tmux("-f", os.devnull, "start-server", ";", "set-option", "-g", "remain-on-exit", "on",
                  ";", "new-session", "-d", "-x", "80", "-y", "24", "-s", "primi",
                  " ".join("'%s'" % part for part in command()))

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True,
                              timeout=TIMEOUT, check=check).stdout.decode()

    def screen(self):
        lines = self.tmux("capture-pane", "-p", "-t", "primi").split("\n")
        while lines and not lines[-1].strip():
            lines.pop()
        return [line.rstrip() for line in lines]

    def wait_until(self, what, done):
        deadline = time.monotonic() + TIMEOUT
        while not done():
            if time.monotonic() > deadline:
                self.fail("%s never happened; the screen: %r" % (what, self.screen()))
            time.sleep(0.1)

    def pane(self, variable):
        return self.tmux("display-message", "-p", "-t", "primi", "#{%s}" % variable).strip()

    def test_reply_key_and_exit_status(self):
        self.wait_until("the prompt", lambda: PROMPT.decode().rstrip() in "\n".join(self.screen()))
        self.tmux("send-keys", "-t", "primi", "10", "Enter")
        self.wait_until("the closing message", lambda: CLOSING.decode() in "\n".join(self.screen()))
        self.assertEqual(self.screen(), [
            PROMPT.decode() + "10",
            "",
            "I numeri primi tra 1 e 10 sono:",
            "",
            "1", "2", "3", "5", "7",
            "",
            CLOSING.decode(),
        ])
        self.assertEqual(self.pane("pane_dead"), "0", "the program did not wait for a key")
        self.tmux("send-keys", "-t", "primi", "x")
        self.wait_until("the end of the program", lambda: self.pane("pane_dead") == "1")
        self.assertEqual(self.pane("pane_dead_status"), "0")


if __name__ == "__main__":
    unittest.main()
