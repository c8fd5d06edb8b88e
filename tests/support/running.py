"""Running primi and the tools around it, waiting for a state, and the one
time-out policy of the tests."""

import functools
import os
import struct
import subprocess
import time
import unittest

# How long any wait or command of the tests may take before it fails: far
# more than the slowest step takes on two loaded cores, so that only a fault
# reaches it, times PRIMI_TIME_SCALE for a slower builder. A whole build of
# the release files is bounded by BUILD_TIMEOUT.
TIMEOUT = 120 * int(os.environ.get("PRIMI_TIME_SCALE", "1"))
BUILD_TIMEOUT = 10 * TIMEOUT


def program():
    """The program under test, as the build tells it."""
    return os.environ["PRIMI"]


def run_without_terminal(command, reply=b""):
    """Runs command with the reply on a pipe, in a new session: with no
    controlling terminal or console, the key wait ends at once instead of
    waiting on the terminal that runs the tests."""
    return subprocess.run(
        command,
        input=reply,
        capture_output=True,
        start_new_session=True,
        timeout=TIMEOUT,
        check=False,
    )


def parents():
    """Every living process's pid, with its parent's, as ps lists them, ps
    itself left out."""
    with subprocess.Popen(["ps", "-A", "-o", "pid=,ppid="], stdout=subprocess.PIPE) as ps:
        listed = ps.communicate(timeout=TIMEOUT)[0].split()
    if ps.returncode != 0:
        raise subprocess.CalledProcessError(ps.returncode, ps.args)
    family = {int(pid): int(parent) for pid, parent in zip(listed[::2], listed[1::2])}
    family.pop(ps.pid, None)
    return family


def children_of(parent):
    """The pids of the living processes whose parent is parent."""
    return sorted(pid for pid, its_parent in parents().items() if its_parent == parent)


def on_terminal_of(pid, ask, otherwise=None):
    """What ask(fd) says of the terminal that a process reads, or otherwise
    once the process has gone. Linux's /proc only."""
    try:
        fd = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except FileNotFoundError:
        return otherwise
    try:
        return ask(fd)
    finally:
        os.close(fd)


def in_raw_mode(pid):
    """Whether the terminal that a process reads has left line input."""
    import termios  # not on Windows, where the rest of this module runs too

    return on_terminal_of(pid, lambda fd: not termios.tcgetattr(fd)[3] & termios.ICANON, False)


def bytes_unread(pid):
    """How many bytes wait for a read on the terminal that a process reads."""
    import fcntl
    import termios

    count = on_terminal_of(pid, lambda fd: fcntl.ioctl(fd, termios.FIONREAD, bytes(4)))
    return struct.unpack("i", count)[0] if count else 0


# pselect6's number on the machine that runs the tests, by uname -m: a
# program under qemu's user emulation makes the host's calls.
PSELECT6 = {"x86_64": 270, "aarch64": 72}


def in_the_key_wait(pid):
    """Whether a process is blocked in pselect() with no time-out, as primi's
    key wait is, rather than reading on after a key until the input is
    quiet, which it does in select() with a time-out, with the terminal
    still raw: /proc/PID/syscall's number and fifth argument."""
    machine = os.uname().machine
    if machine not in PSELECT6:
        raise AssertionError("pselect6's number on %s is not in PSELECT6" % machine)
    try:
        with open("/proc/%d/syscall" % pid) as syscall:
            call = syscall.read().split()
    except (FileNotFoundError, ProcessLookupError):
        return False
    except PermissionError as error:
        # As where kernel.yama.ptrace_scope is 2 or more.
        reason = "this system does not let the tests read /proc/PID/syscall: %s" % error
        if every_tier_required():
            raise AssertionError("cannot run: " + reason) from error
        raise unittest.SkipTest(reason) from error
    return len(call) > 5 and call[0] == str(PSELECT6[machine]) and int(call[5], 16) == 0


def recorded_line(path, what, gone=lambda: False):
    """The line that a file holds once its writer has written it whole,
    without its line end; fails at once should gone() say that the writer
    has ended first."""

    def whole_line():
        # Whether the writer is gone, asked before the file is read: a
        # writer that writes its line and ends between a read and the
        # question would otherwise seem to have ended first.
        ended = gone()
        try:
            with open(path, newline="") as written:
                text = written.read()
        except FileNotFoundError:
            text = ""
        if text.endswith("\n"):
            return text
        if ended:
            raise AssertionError("%s: its writer ended first, having written %r" % (what, text))
        return None

    return wait_until(what, whole_line).rstrip("\r\n")


def wait_until(what, done, timeout=TIMEOUT):
    """Waits for done() to give something true, and returns that."""
    deadline = time.monotonic() + timeout
    while not (result := done()):
        if time.monotonic() > deadline:
            raise AssertionError("%s never happened" % what)
        time.sleep(0.02)
    return result


def every_tier_required():
    """Whether every tier must run, as in CI, so that a missing tool fails
    a test instead of skipping it."""
    return os.environ.get("PRIMI_REQUIRE_EVERY_TIER") == "1"


def skip_for_want_of(test, reason):
    """Skips the test, or the subtest, that reason says a tool is missing
    for; fails it where every tier must run."""
    if every_tier_required():
        test.fail("cannot run: " + reason)
    test.skipTest(reason)


def skip_unless(condition, reason):
    """unittest.skipUnless, except where every tier must run, as in CI: there
    a missing tool fails the tests instead of skipping them."""
    if condition or not every_tier_required():
        return unittest.skipUnless(condition, reason)

    def fail_every_test(cls):
        # What the class would set up needs the missing tools too.
        cls.setUpClass = classmethod(lambda cls: None)
        cls.setUp = lambda self: self.fail("cannot run: " + reason)
        return cls

    return fail_every_test


def wine():
    """The command that runs a Windows program here, as a list: wine, with
    the address space's layout fixed (WINE, the build's emulator); empty
    where the program runs by itself."""
    return os.environ.get("WINE", "").split()


@functools.cache
def windows_path(path):
    """The path as a Windows program under wine names it. Each answer is
    kept: every wine program started is one more that could meet the
    prefix's wine server as it exits."""
    return (
        subprocess.run(
            [*wine(), "winepath", "-w", path], capture_output=True, check=True, timeout=TIMEOUT
        )
        .stdout.decode()
        .strip()
    )


def wait_for_wine_to_end():
    """Waits for the wine server of the prefix that the environment names to
    exit, which it does once every program of the prefix has ended: not the
    lasting server that ctest keeps for the shared prefix."""
    subprocess.run(["wineserver", "-w"], timeout=TIMEOUT, check=True)
