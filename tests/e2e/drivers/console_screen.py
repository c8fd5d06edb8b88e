"""What the drivers that read primi.exe's console as a screen
share, the tmux pane's and the pseudo-console's: the screen as text, waits
that show the screen when they fail, the check that the key wait goes on
once it has read the input records that console_driver, as its shell,
wrote into it, and the end that the shell reports. Each tier gives
launch(reply), which starts primi.exe and types the reply, type(bytes),
type_line(text), screen() and trace(), the console host's trace."""

import os
import re

from support.dialogue import CLOSING, PROMPT, text_differs
from support.running import wait_until
from drivers import NEXT_LINE, Ended, write_pieces
from wine_console import blocked_in_a_read


# What the shell (console_driver shell) writes once primi.exe has ended.
ENDED = re.compile(r"primi ended with status (\d+), input mode (\w+) before and (\w+) after")
# What the shell writes once it has read the next line, which the test
# types after primi.exe's end: what primi.exe left in the input comes first.
SHELL_READ = re.compile(r"the shell read \[(.*)\]")


class ConsoleScreen:
    # Set by each tier: the file that the shell makes once the wait has read
    # the records it wrote.
    records_read = None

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

    def trace(self):
        """What wine's console host has traced so far (wine_console.py)."""
        raise NotImplementedError

    def assert_still_waiting(self):
        """The wait has read every input record written to it, and is
        blocked in its read again: a wait that ended would read on until the
        input is quiet, and take a key pressed then."""
        self.wait_until(
            "primi.exe reading the records and waiting for more, or ending",
            lambda: ENDED.search(self.text())
            or os.path.exists(self.records_read)
            and blocked_in_a_read(self.trace()),
        )
        self.assertIsNone(ENDED.search(self.text()), "the wait ended without a key")

    def start(self, reply, pasted=()):
        """Starts primi.exe, types the reply and what was pasted after it,
        and returns once the wait has read the records that the shell wrote
        when it began, and goes on: none of them ended it."""
        self.launch(reply)
        write_pieces(self.type, pasted)
        self.wait_for_the_closing_message()
        self.assert_still_waiting()

    def press(self, key):
        self.type(key.xterm_bytes)

    def write(self, writes):
        write_pieces(self.type, writes)

    def end(self):
        ended = self.wait_until("the end of primi.exe", lambda: ENDED.search(self.text()))
        status, mode_before, mode_after = ended.groups()
        self.assertNotEqual(int(mode_before, 16), 0, "the shell gave primi.exe no input mode")
        self.type_line(NEXT_LINE)
        read = self.wait_until("the shell's next line", lambda: SHELL_READ.search(self.text()))
        return Ended(int(status, 0), mode_after == mode_before, read.group(1))
