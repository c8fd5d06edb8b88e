"""The keys that the key-wait tests press, from tests/cases/keys.txt, one
row each: a name, the bytes that xterm sends for the key into its
pseudo-terminal, and the key as xdotool presses it on a real keyboard.
Every tier takes its keys from here, so that a new row is tried everywhere.

KEY=NAME[,NAME...] in the environment keeps only those rows, of the three
tables, in every tier: `KEY=f5 python3 -m unittest tests/e2e/test_windows.py`
presses F5 alone. A name that is in no table fails the import, naming them.
With KEY set, a module that imports load_tests from here runs only its
tests marked @presses_keys, and each key that such a test has pressed, and
how that went, is written on standard error."""

import contextlib
import os
import sys
import unittest

from support import cases

_ROWS = [
    (name, xterm_bytes, xdotool.decode(), kind)
    for name, xterm_bytes, xdotool, _, kind in cases.rows("keys.txt")
]
# The keys that end the wait, as (name, bytes, xdotool key).
KEYS = [(name, xterm_bytes, xdotool) for name, xterm_bytes, xdotool, kind in _ROWS if kind == "key"]
# The keys that must not end the wait, pressed alone, for which a terminal
# sends nothing, as xdotool presses them: modifiers and lock keys, and the
# keys that the system keeps for itself.
MODIFIERS = [xdotool for _, _, xdotool, kind in _ROWS if kind == "modifier"]
SYSTEM_KEYS = [xdotool for _, _, xdotool, kind in _ROWS if kind == "system"]


def _selected():
    """The tables as KEY selects them, by the rows' names, and whether it
    selects every key."""
    if "KEY" not in os.environ:
        return KEYS, MODIFIERS, SYSTEM_KEYS, True
    names = os.environ["KEY"].split(",")
    known = [name for name, _, _, _ in _ROWS]
    unknown = [name for name in names if name not in known]
    if unknown:
        raise ImportError(
            "KEY names %s, which tests/cases/keys.txt has no row for; the keys are: %s"
            % (", ".join(unknown), ", ".join(known))
        )
    chosen = [row for row in _ROWS if row[0] in names]
    return (
        [
            (name, xterm_bytes, xdotool)
            for name, xterm_bytes, xdotool, kind in chosen
            if kind == "key"
        ],
        [xdotool for _, _, xdotool, kind in chosen if kind == "modifier"],
        [xdotool for _, _, xdotool, kind in chosen if kind == "system"],
        False,
    )


KEYS, MODIFIERS, SYSTEM_KEYS, EVERY_KEY = _selected()


def presses_keys(test):
    """Marks a test that presses the keys of these tables: the one that runs
    where KEY selects keys."""
    test.presses_keys = True
    return test


def load_tests(loader, tests, pattern):
    """unittest's hook, for a module to import: where KEY is set, only the
    tests marked @presses_keys."""
    if EVERY_KEY:
        return tests
    kept = loader.suiteClass()

    def keep(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                keep(test)
            elif getattr(getattr(test, test._testMethodName, None), "presses_keys", False):
                kept.addTest(test)

    keep(tests)
    return kept


@contextlib.contextmanager
def pressing(test, name, **more):
    """A subtest for the key name; where KEY is set, it says on standard
    error that the key was pressed, and how that went."""
    outcome = "failed or skipped"
    with test.subTest(key=name, **more):
        yield
        outcome = "passed"
    if not EVERY_KEY:
        print("KEY: %s %s in %s" % (name, outcome, test.id()), file=sys.stderr)
