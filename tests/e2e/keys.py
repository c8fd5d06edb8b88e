"""The keys that the key-wait tests press, from tests/cases/keys.txt, one
row each: a name, the bytes that xterm sends for the key into its
pseudo-terminal, the key as xdotool presses it on a real keyboard, the
key as a browser's key event has it, and the record of its press in
Windows' console. Every tier takes its keys from
here, through the runner of driver_cases.py, so that a new row is tried
everywhere.

KEY=NAME[,NAME...] in the environment keeps only those rows, in every tier:
`KEY=f5 python3 -m unittest tests/e2e/test_windows.py` presses F5 alone. A
name that is in no row fails the import, naming them. With KEY set, a
module that imports load_tests from here runs only its tests marked
@presses_keys, and each key that such a test has pressed, and how that
went, is written on standard error."""

import collections
import contextlib
import os
import sys
import unittest

from support import cases

# A row: its name, the bytes that xterm sends, the key as xdotool presses
# it, the key as a browser's key event has it, the record of its press as
# console_driver takes it, and its kind.
Key = collections.namedtuple("Key", "name xterm_bytes xdotool browser record kind")

_ROWS = [
    Key(name, xterm_bytes, xdotool.decode(), browser.decode(), record, kind)
    for name, xterm_bytes, xdotool, browser, record, kind in cases.rows("keys.txt")
]


def _selected():
    """The keys as KEY selects them, by the rows' names, and whether it
    selects every key."""
    if "KEY" not in os.environ:
        return _ROWS, True
    names = os.environ["KEY"].split(",")
    known = [key.name for key in _ROWS]
    unknown = [name for name in names if name not in known]
    if unknown:
        raise ImportError(
            "KEY names %s, which tests/cases/keys.txt has no row for; the keys are: %s"
            % (", ".join(unknown), ", ".join(known))
        )
    return [key for key in _ROWS if key.name in names], False


# Every row's name, whatever KEY selects.
NAMES = [key.name for key in _ROWS]


def key_named(name):
    """The row of that name, whatever KEY selects."""
    return next(key for key in _ROWS if key.name == name)


_CHOSEN, EVERY_KEY = _selected()
# The keys that end the wait.
KEYS = [key for key in _CHOSEN if key.kind == "key"]
# The keys that must not end the wait, pressed alone, for which a terminal
# sends nothing: modifiers and lock keys, and the keys that the system keeps
# for itself.
SILENT_KEYS = [key for key in _CHOSEN if key.kind != "key"]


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
