"""The X11 terminals' driver: primi run again and again by a shell in a
real terminal emulator under an X server (xdisplay.py), its keys pressed
with xdotool. TERMINAL names the emulator: xterm, urxvt or st; each sends
bytes of its own for the same key."""

import fcntl
import os
import pwd
import subprocess
import termios
import unittest

from support.running import (
    bytes_unread,
    in_raw_mode,
    in_the_key_wait,
    on_terminal_of,
    parents,
    program,
    wait_until,
)
from drivers import NEXT_LINE, Ended

TERMINALS = {
    "xterm": ["xterm", "-geometry", "80x24+0+0", "-e"],
    "urxvt": ["urxvt", "-geometry", "80x24+0+0", "-e"],
    "st": ["st", "-g", "80x24+0+0", "-e"],
}


def terminal():
    """The emulator that TERMINAL names, read once the module's settings
    are in the environment."""
    return os.environ["TERMINAL"]


# Keys of the table for which a terminal sends nothing, so that they cannot
# end the wait there: the case of keys that send nothing presses them too.
SENDS_NOTHING_IN = {
    "urxvt": {"numpad_5": "rxvt-unicode sends nothing for numpad 5 without Num Lock (KP_Begin)"},
    "st": {"menu": "st sends nothing for the Menu key"},
}

# The shell that runs primi again and again in the terminal and records
# what each run did.
RECORD_RUNS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record_runs.sh")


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


def window_size(pid):
    return on_terminal_of(pid, lambda fd: fcntl.ioctl(fd, termios.TIOCGWINSZ, bytes(8)))


def has_passwd_entry():
    try:
        pwd.getpwuid(os.getuid())
    except KeyError:
        return False
    return True


class X11Terminal:
    """The X11 terminals' driver: each start is the next run of the
    terminal's shell, which keeps what each run did in files. Its tier's
    class mixes in xdisplay.KeyboardTest, whose X server it runs in."""

    CANNOT = {
        "screen": "the window is read as pixels, in a screenshot when a case fails",
        "typing ahead": "xdotool types a key at a time: what follows the reply may reach the"
        " terminal after the wait has begun",
        "writes": "xdotool presses keys, and the terminal writes each; the pseudo-terminal tier"
        " writes pastes as the terminals do",
        "records": "a terminal carries bytes, not Windows' input records",
    }

    @classmethod
    def setUpClass(cls):
        if terminal() == "st" and not has_passwd_entry():
            raise unittest.SkipTest(
                "st refuses to start for a user without a passwd entry, as uid %d is here"
                % os.getuid()
            )
        super().setUpClass()
        environment = dict(cls.display.environment, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        printed = os.path.join(cls.folder, "terminal-output")
        with open(printed, "wb") as output:
            cls.terminal = subprocess.Popen(
                TERMINALS[terminal()] + ["sh", RECORD_RUNS, cls.folder, program(), "0"],
                env=environment,
                stdout=output,
                stderr=subprocess.STDOUT,
            )
        cls.addClassCleanup(cls.terminal.wait)
        cls.addClassCleanup(cls.terminal.kill)
        cls.window = cls.display.focus_window_of(cls.terminal, printed)

    @property
    def SENDS_NOTHING(self):
        return SENDS_NOTHING_IN.get(terminal(), {})

    resizes = 0

    def run_case(self, case):
        if self.failed:
            self.skipTest("an earlier case left primi in an unknown state")
        with self.screenshot_on_failure("%s-%s" % (terminal(), case.name)):
            super().run_case(case)

    def start(self, reply):
        """Types the reply to the next run of primi, and returns once its
        key wait has begun."""
        self.run = self.next_run()
        if self.run > 0:
            self.read(self.run - 1, "rest")
        self.display.type(reply.decode().replace("\r", "\n"))
        self.pid = wait_until("primi's start", lambda: programs_under(self.terminal.pid))[0]
        wait_until("the key wait", lambda: in_raw_mode(self.pid))

    def press(self, key):
        self.display.press(key.xdotool)

    def assert_still_waiting(self):
        # The terminal takes X events in turn: once it has taken a new
        # window size, whatever it sent for the keys is on the terminal.
        # Then the wait has read it all, and goes on, or ends.
        size = window_size(self.pid)
        X11Terminal.resizes += 1
        width = ("640", "700")[X11Terminal.resizes % 2]
        self.display.xdotool("windowsize", self.window, width, "500")
        wait_until("the terminal's new size", lambda: window_size(self.pid) != size)
        # Not only raw: a wait that ended reads on until the input is quiet
        # before it gives the mode back, and would take a key pressed then.
        wait_until(
            "primi blocked in its wait with nothing left to read, or leaving raw mode",
            lambda: not in_raw_mode(self.pid)
            or bytes_unread(self.pid) == 0
            and in_the_key_wait(self.pid),
        )
        self.assertTrue(in_raw_mode(self.pid), "a key that sends nothing ended the wait")

    def end(self):
        status = int(self.read(self.run, "status"))
        self.display.type(NEXT_LINE + "\n")
        next_line = self.read(self.run, "rest")
        restored = self.read(self.run, "mode_after") == self.read(self.run, "mode_before")
        return Ended(status, restored, next_line)
