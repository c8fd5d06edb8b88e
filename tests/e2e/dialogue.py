"""What primi writes, for the end-to-end tests to compare with."""

import os
import subprocess
import time
import unittest

PROMPT = b"Indica fino a quale numero devono essere trovati i primi:  "
CLOSING = b"Premi un tasto per uscire del programma..."

# How long any wait of the tests may take before it fails: far more than
# the slowest step takes on two loaded cores, so that only a fault reaches
# it. Every module bounds its waits and its commands with this one figure.
TIMEOUT = 120

ERRORS = {
    "no_number": b"primi: la risposta non contiene un numero intero; il limite vale 0",
    "out_of_range": b"primi: il numero non sta tra -2147483648 e 2147483647; il limite vale 0",
    "no_input": b"primi: nessun numero in ingresso; il limite vale 0",
}


def run_without_terminal(command, reply=b""):
    """Runs command with the reply on a pipe, in a new session: with no
    controlling terminal or console, the key wait ends at once instead of
    waiting on the terminal that runs the tests."""
    return subprocess.run(command, input=reply, capture_output=True, start_new_session=True,
                          timeout=TIMEOUT, check=False)


def error_output(error, newline=b"\n"):
    """What standard error holds for an error name, or for None."""
    return ERRORS[error] + newline if error else b""


def program():
    """The program under test, as the build tells it."""
    return os.environ["PRIMI"]


def windows_path(wine, path):
    """The path as a Windows program under wine names it."""
    return subprocess.run([wine, "winepath", "-w", path], capture_output=True, check=True,
                          timeout=TIMEOUT).stdout.decode().strip()


def listing(header, numbers, newline=b"\n"):
    """The dialogue's output after the prompt and its line end."""
    lines = b"".join(str(n).encode() + newline for n in numbers)
    return (b"I numeri primi tra 1 e " + str(header).encode() + b" sono:" + newline + newline
            + lines + newline + CLOSING)


def piped_output(header, numbers, newline=b"\n"):
    """All of standard output when the reply is not echoed."""
    return PROMPT + newline + listing(header, numbers, newline)


def wait_until(what, done, timeout=TIMEOUT):
    """Waits for done() to give something true, and returns that."""
    deadline = time.monotonic() + timeout
    while not (result := done()):
        if time.monotonic() > deadline:
            raise AssertionError("%s never happened" % what)
        time.sleep(0.02)
    return result


def skip_unless(condition, reason):
    """unittest.skipUnless, except where every tier must run, as in CI: there
    a missing tool fails the tests instead of skipping them."""
    if condition or os.environ.get("PRIMI_REQUIRE_EVERY_TIER") != "1":
        return unittest.skipUnless(condition, reason)

    def fail_every_test(cls):
        cls.setUp = lambda self: self.fail("cannot run: " + reason)
        return cls

    return fail_every_test


def wait_for_wine_to_end():
    """Waits for the wine server of the prefix that the environment names to
    exit, which it does once every program of the prefix has ended."""
    subprocess.run(["wineserver", "-w"], timeout=TIMEOUT, check=True)
