"""Runs one test module as support.tier does, reporting one that ran none
of its tests as skipped, and fails it if a process that the module started
is still there after it. On Linux the runner adopts every orphan of the
module (a child subreaper), so that none can slip away to init unseen: a
program left blocked for ever is a fault, even when every test passed."""

import ctypes
import os
import signal
import subprocess
import sys

from support.running import children_of, wait_until
from support.tier import SKIPPED

PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    if not sys.platform.startswith("linux"):
        return False
    return ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0


def children():
    """The runner's living children, by pid and command line, once the
    ended ones are reaped."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    found = {}
    for pid in children_of(os.getpid()):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[pid] = command
    return found


def main():
    module, note = sys.argv[1:3]
    adopting = adopt_orphans()
    status = subprocess.run(
        [sys.executable, "-m", "support.tier", module, note], check=False
    ).returncode
    if not adopting:
        return status
    try:
        wait_until("every process of %s ending" % module, lambda: not children())
    except AssertionError:
        left = children()
        print("%s left processes behind:" % module, file=sys.stderr)
        for pid, command in left.items():
            print("  %d %s" % (pid, command), file=sys.stderr)
        # The children of each one killed come to the runner in turn.
        while left:
            for pid in left:
                os.kill(pid, signal.SIGKILL)
            for pid in left:
                os.waitpid(pid, 0)
            left = children()
        # A leftover fails even a tier that skipped every test.
        return 1 if status in (0, SKIPPED) else status
    return status


if __name__ == "__main__":
    sys.exit(main())
