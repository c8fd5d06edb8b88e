"""primi.exe, cross-built for Windows, run under wine (or natively on Windows)."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from dialogue import (CLOSING, PROMPT, error_output, piped_output, program, run_without_terminal,
                      skip_unless, windows_path)

WINE = os.environ.get("WINE", "")
# Writes input records that are not key presses into primi.exe's console.
CONSOLE_RECORDS = os.environ.get("CONSOLE_RECORDS", "")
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
                result = run_without_terminal(command(), reply)
                self.assertEqual(result.stdout, piped_output(header, numbers, b"\r\n"))
                self.assertEqual(result.stderr, error_output(error, b"\r\n"))
                self.assertEqual(result.returncode, 0)


@skip_unless(WINE and shutil.which("tmux"), "needs wine and tmux (apt-get install wine tmux)")
class Console(unittest.TestCase):
    """Runs in wine's console, drawn in a tmux pane and read back as text."""

    def setUp(self):
        self.socket = os.path.join(tempfile.mkdtemp(), "tmux")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.socket))

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True,
                              timeout=TIMEOUT, check=check).stdout.decode()

    def start(self, *reply_keys, run=None):
        """Starts primi in a new pane, or the command run, waits for its
        prompt and sends the reply."""
        self.tmux("kill-server", check=False)
        self.tmux("-f", os.devnull, "start-server", ";", "set-option", "-g", "remain-on-exit", "on",
                  ";", "new-session", "-d", "-x", "80", "-y", "24", "-s", "primi",
                  " ".join("'%s'" % part for part in run or command()))
        self.addCleanup(self.tmux, "kill-server", check=False)
        self.wait_until("the prompt", lambda: PROMPT.decode().rstrip() in self.text())
        self.tmux("send-keys", "-t", "primi", *reply_keys)
        self.wait_until("the closing message", lambda: CLOSING.decode() in self.text())

    def screen(self):
        lines = self.tmux("capture-pane", "-p", "-t", "primi").split("\n")
        while lines and not lines[-1].strip():
            lines.pop()
        return [line.rstrip() for line in lines]

    def text(self):
        return "\n".join(self.screen())

    def wait_until(self, what, done):
        deadline = time.monotonic() + TIMEOUT
        while not done():
            if time.monotonic() > deadline:
                self.fail("%s never happened; the screen: %r" % (what, self.screen()))
            time.sleep(0.1)

    def pane(self, variable):
        return self.tmux("display-message", "-p", "-t", "primi", "#{%s}" % variable).strip()

    def assert_still_waiting(self):
        # Nothing can show that a wait will go on for ever; a second without
        # the program ending is taken as enough.
        time.sleep(1)
        self.assertEqual(self.pane("pane_dead"), "0", "the wait ended without a key")

    def press_and_wait_for_the_end(self, key):
        self.tmux("send-keys", "-t", "primi", key)
        # tmux marks the pane dead once its terminal closes, and knows the
        # exit status only once it has reaped the process, a moment later.
        self.wait_until("the end of the program", lambda: self.pane("pane_dead_status") != "")
        self.assertEqual(self.pane("pane_dead_status"), "0")

    def test_screen_of_the_reply_ten(self):
        self.start("10", "Enter")
        self.assertEqual(self.screen(), [
            PROMPT.decode() + "10",
            "",
            "I numeri primi tra 1 e 10 sono:",
            "",
            "1", "2", "3", "5", "7",
            "",
            CLOSING.decode(),
        ])
        self.assert_still_waiting()
        self.press_and_wait_for_the_end("x")

    def test_keys_that_end_the_wait(self):
        # Esc is left out: wine's console holds a lone ESC byte from the
        # terminal as the possible start of a sequence.
        for key in ("Enter", "C-c", "Up", "PageDown", "F5", "F12"):
            with self.subTest(key=key):
                self.start("1", "Enter")
                self.press_and_wait_for_the_end(key)

    def test_records_that_are_not_key_presses_do_not_end_the_wait(self):
        # The records are written into the same console while the wait goes
        # on, by a program that cmd starts beside primi.exe.
        done = os.path.join(os.path.dirname(self.socket), "done")
        # Build paths have no spaces, and wine's start takes no quoted ones.
        beside = "start /b %s %s & %s" % (
            windows_path(WINE, CONSOLE_RECORDS), windows_path(WINE, done),
            windows_path(WINE, program()))
        self.start("1", "Enter", run=[WINE, "cmd", "/c", beside])
        self.wait_until("primi.exe reading the records", lambda: os.path.exists(done))
        self.assert_still_waiting()
        self.press_and_wait_for_the_end("x")

    def test_keys_typed_ahead_do_not_end_the_wait(self):
        self.start("1", "Enter", "xyz", "Enter")
        self.assert_still_waiting()
        self.press_and_wait_for_the_end("x")


if __name__ == "__main__":
    unittest.main()
