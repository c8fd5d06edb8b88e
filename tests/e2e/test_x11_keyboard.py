"""primi in a real terminal emulator under an X server, its keys pressed as
a person presses them. TERMINAL names the emulator: xterm, urxvt or st;
each sends bytes of its own for the same key."""

import fcntl
import os
import pwd
import struct
import subprocess
import termios
import unittest

from support.running import parents, program, wait_until
from support.settings import take_build_settings
from keys import KEYS, MODIFIERS, SYSTEM_KEYS, load_tests, pressing, presses_keys  # noqa: F401
from xdisplay import KeyboardTest

take_build_settings(__name__)

TERMINALS = {
    "xterm": ["xterm", "-geometry", "80x24+0+0", "-e"],
    "urxvt": ["urxvt", "-geometry", "80x24+0+0", "-e"],
    "st": ["st", "-g", "80x24+0+0", "-e"],
}
TERMINAL = os.environ["TERMINAL"]

# Keys of the table for which a terminal sends nothing, so that they cannot
# end the wait there: the test of keys that send nothing presses them too.
SENDS_NOTHING = {
    ("urxvt", "numpad_5"): "rxvt-unicode sends nothing for numpad 5 without Num Lock (KP_Begin)",
    ("st", "menu"): "st sends nothing for the Menu key",
}

# Runs primi again and again in the terminal, keeping for each run the
# terminal's mode before and after, primi's status, and the line that the
# shell reads next, where anything a key left behind would show.
DRIVER = r"""
run=0
while :; do
    stty -g > "$0/$run.mode_before"
    "$1"
    status=$?
    stty -g > "$0/$run.mode_after"
    echo "$status" > "$0/$run.status"
    IFS= read -r rest
    printf '%s\n' "$rest" > "$0/$run.rest"
    run=$((run + 1))
done
"""


def programs_under(terminal_pid):
    """The pids of primi whose shell is the terminal's child."""
    family = parents()
    found = []
    for pid, parent in family.items():
        try:
            with open("/proc/%d/comm" % pid) as comm:
                if comm.read().strip() == "primi" and family.get(parent) == terminal_pid:
                    found.append(pid)
        except (FileNotFoundError, ProcessLookupError):
            continue
    return found


def on_terminal_of(pid, ask, otherwise=None):
    """What ask(fd) says of the terminal of a process, or otherwise once the
    process has gone."""
    try:
        fd = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except FileNotFoundError:
        return otherwise
    try:
        return ask(fd)
    finally:
        os.close(fd)


def in_raw_mode(pid):
    """Whether the terminal of a process has left line input."""
    return on_terminal_of(pid, lambda fd: not termios.tcgetattr(fd)[3] & termios.ICANON, False)


def window_size(pid):
    return on_terminal_of(pid, lambda fd: fcntl.ioctl(fd, termios.TIOCGWINSZ, bytes(8)))


def bytes_unread(pid):
    """How many bytes wait on the terminal of a process for a read."""
    count = on_terminal_of(pid, lambda fd: fcntl.ioctl(fd, termios.FIONREAD, bytes(4)))
    return struct.unpack("i", count)[0] if count else 0


def has_passwd_entry():
    try:
        pwd.getpwuid(os.getuid())
    except KeyError:
        return False
    return True


class RealTerminal(KeyboardTest):
    @classmethod
    def setUpClass(cls):
        if TERMINAL == "st" and not has_passwd_entry():
            raise unittest.SkipTest(
                "st refuses to start for a user without a passwd entry, as uid %d is here"
                % os.getuid()
            )
        super().setUpClass()
        environment = dict(cls.display.environment, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        printed = os.path.join(cls.folder, "terminal-output")
        with open(printed, "wb") as output:
            cls.terminal = subprocess.Popen(
                TERMINALS[TERMINAL] + ["sh", "-c", DRIVER, cls.folder, program()],
                env=environment,
                stdout=output,
                stderr=subprocess.STDOUT,
            )
        cls.addClassCleanup(cls.terminal.wait)
        cls.addClassCleanup(cls.terminal.kill)
        cls.window = cls.display.focus_window_of(cls.terminal, printed)

    def start_run(self):
        """Types the reply to the next run of primi, and returns the run's
        number and primi's pid once its key wait has begun."""
        run = self.next_run()
        if run > 0:
            self.read(run - 1, "rest")
        self.display.type("1\n")
        pid = wait_until("primi's start", lambda: programs_under(self.terminal.pid))[0]
        wait_until("the key wait", lambda: in_raw_mode(pid))
        return run, pid

    def check_the_end(self, run):
        """primi ended with status 0, left nothing for the shell and put the
        terminal's mode back."""
        self.assertEqual(self.read(run, "status"), "0")
        self.display.type("end\n")
        self.assertEqual(self.read(run, "rest"), "end", "the key left bytes for the shell")
        self.assertEqual(self.read(run, "mode_after"), self.read(run, "mode_before"))

    @presses_keys
    def test_keys_that_end_the_wait(self):
        for name, _, key in KEYS:
            if KeyboardTest.failed:
                break
            with pressing(self, name), self.screenshot_on_failure("%s-%s" % (TERMINAL, name)):
                if (TERMINAL, name) in SENDS_NOTHING:
                    self.skipTest(SENDS_NOTHING[TERMINAL, name])
                run, _ = self.start_run()
                self.display.press(key)
                self.check_the_end(run)

    @presses_keys
    def test_keys_that_send_nothing_do_not_end_the_wait(self):
        """Modifiers and lock keys alone, the keys that the system keeps for
        itself, and those of the table that this terminal sends nothing for:
        should it send something for one, the wait ends, and the test says
        that the key has to go back to the keys that end it."""
        silent = [key for name, _, key in KEYS if (TERMINAL, name) in SENDS_NOTHING]
        with self.screenshot_on_failure("%s-keys-that-send-nothing" % TERMINAL):
            run, pid = self.start_run()
            for key in MODIFIERS + SYSTEM_KEYS + silent:
                self.display.press(key)
            # The terminal takes X events in turn: once it has taken a new
            # window size, whatever it sent for the keys is on the terminal.
            # Then the wait has read it all, and goes on, or ends.
            size = window_size(pid)
            self.display.xdotool("windowsize", self.window, "700", "500")
            wait_until("the terminal's new size", lambda: window_size(pid) != size)
            wait_until(
                "the wait reading all that the keys sent, or ending",
                lambda: bytes_unread(pid) == 0 or os.path.exists(self.file(run, "status")),
            )
            self.assertFalse(
                os.path.exists(self.file(run, "status")), "a key that sends nothing ended the wait"
            )
            self.assertTrue(in_raw_mode(pid), "a key that sends nothing ended the wait")
            self.display.press("a")
            self.check_the_end(run)


if __name__ == "__main__":
    unittest.main()
