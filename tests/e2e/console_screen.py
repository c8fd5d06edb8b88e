"""What the tiers that read primi.exe's console as a screen share: the
screen as text, waits that show the screen when they fail, the check that
the key wait goes on once it has read the input records that the
console's driver, as its shell, wrote into it, the end that the shell
reports, and the tests that each of them runs (ConsoleTests)."""

import os
import re
import unittest

from support.dialogue import CLOSING, PROMPT, console_screen, text_differs
from support.running import wait_until
from keys import KEYS, pressing, presses_keys


# What the shell (console_driver shell) writes once primi.exe has ended.
ENDED = re.compile(r"primi ended with status (\d+), input mode (\w+) before and (\w+) after")
# What the shell writes once it has read the next line, which the test
# types after primi.exe's end: what primi.exe left in the input comes first.
SHELL_READ = re.compile(r"the shell read \[(.*)\]")
NEXT_LINE = "end"


class ConsoleScreenTest(unittest.TestCase):
    # Set by each tier: the file that the shell makes once the wait has read
    # the records it wrote.
    records_read = None

    def screen(self):
        """The screen's lines, without blanks at their ends or after the last."""
        raise NotImplementedError

    def type_line(self, text):
        """Types text and Enter into the console."""
        raise NotImplementedError

    def text(self):
        return "\n".join(self.screen())

    def wait_until(self, what, done):
        try:
            return wait_until(what, done)
        except AssertionError as failure:
            raise AssertionError("%s; the screen: %r" % (failure, self.screen())) from failure

    def forget_the_last_start(self):
        """Removes the files that the last start's helpers made."""
        for made in (self.records_read, self.records_read + ".failed"):
            if os.path.exists(made):
                os.remove(made)

    def shell_failure(self):
        """What the shell said of a call of its own that failed, if one did."""
        try:
            with open(self.records_read + ".failed") as failure:
                return failure.read().strip()
        except FileNotFoundError:
            return None

    def prompt_shown(self):
        """Whether the prompt heads the screen; fails as soon as the first
        line holds another text than the prompt or the start of it."""
        prompt = PROMPT.decode().rstrip()
        failure = self.shell_failure()
        if failure:
            self.fail("the console's shell could not start primi.exe: " + failure)
        first_line = (self.screen() or [""])[0]
        if not first_line.startswith(prompt) and not prompt.startswith(first_line):
            raise text_differs("another prompt arrived", prompt, first_line)
        return first_line.startswith(prompt)

    def wait_for_the_closing_message(self):
        """Waits for the closing message on the screen, and fails as soon as
        it can no longer come: once the key wait reads, or primi.exe ends."""
        closing = CLOSING.decode()
        self.wait_until(
            "the closing message",
            lambda: closing in self.text()
            or os.path.exists(self.records_read)
            or ENDED.search(self.text()),
        )
        if closing not in self.text():
            last_line = ([line for line in self.screen() if line] or [""])[-1]
            raise text_differs(
                "the closing message did not come before the key wait", closing, last_line
            )

    def assert_still_waiting(self):
        """The wait has read every input record written to it, and goes on."""
        self.wait_until(
            "primi.exe reading the records or ending",
            lambda: os.path.exists(self.records_read) or ENDED.search(self.text()),
        )
        self.assertIsNone(ENDED.search(self.text()), "the wait ended without a key")

    def wait_for_the_end(self):
        """Waits for primi.exe's end, which must be with status 0, the
        console input's mode as it was, and nothing left in its input for
        the shell's next line."""
        ended = self.wait_until("the end of primi.exe", lambda: ENDED.search(self.text()))
        status, mode_before, mode_after = ended.groups()
        self.assertEqual(status, "0")
        self.assertNotEqual(int(mode_before, 16), 0)
        self.assertEqual(mode_after, mode_before, "the input mode was not restored")
        self.type_line(NEXT_LINE)
        read = self.wait_until("the shell's next line", lambda: SHELL_READ.search(self.text()))
        self.assertEqual(
            read.group(1),
            NEXT_LINE,
            "primi.exe left input for the shell; the screen: %r" % self.screen(),
        )


class ConsoleTests:
    """The tests that every tier of a console read as a screen runs, the
    tmux pane and the pseudo-console alike. A tier gives start(reply),
    which starts primi.exe and types the reply, and press(key), which sends
    the bytes that a terminal sends for a key; CANNOT_PRESS names the keys
    it cannot press, each with the reason."""

    CANNOT_PRESS = {}

    def start_until_the_closing_message(self, reply):
        self.start(reply)
        self.wait_for_the_closing_message()

    def press_and_wait_for_the_end(self, key):
        self.assert_still_waiting()
        self.press(key)
        self.wait_for_the_end()

    def test_screen_of_the_reply_ten(self):
        self.start_until_the_closing_message(b"10\r")
        self.assertEqual(self.screen(), console_screen(b"10", 10, [1, 2, 3, 5, 7]))
        self.press_and_wait_for_the_end(b"x")

    @presses_keys
    def test_keys_that_end_the_wait(self):
        for name, key, _ in KEYS:
            with pressing(self, name):
                if name in self.CANNOT_PRESS:
                    self.skipTest(self.CANNOT_PRESS[name])
                self.start_until_the_closing_message(b"1\r")
                self.press_and_wait_for_the_end(key)

    def test_keys_typed_ahead_do_not_end_the_wait(self):
        # Typed with the reply, before the wait began, they are gone once it
        # reads: a wait that read them would end before the records after.
        self.start_until_the_closing_message(b"1\rxyz\r")
        self.press_and_wait_for_the_end(b"x")
