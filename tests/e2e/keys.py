"""The keys that the key-wait tests press, one row each: a name, the bytes
that xterm sends for the key into its pseudo-terminal, and the key as
xdotool presses it on a real keyboard. Every tier takes its keys from here,
so that a new row is tried everywhere.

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

KEYS = [
    ("letter", b"a", "a"),
    ("digit", b"7", "7"),
    ("punctuation", b",", "comma"),
    ("space", b" ", "space"),
    ("enter", b"\r", "Return"),
    ("keypad_enter", b"\r", "KP_Enter"),
    ("escape", b"\x1b", "Escape"),
    ("backspace", b"\x7f", "BackSpace"),
    ("tab", b"\t", "Tab"),
    ("ctrl_c", b"\x03", "ctrl+c"),
    ("ctrl_d", b"\x04", "ctrl+d"),
    ("ctrl_z", b"\x1a", "ctrl+z"),
    ("ctrl_backslash", b"\x1c", "ctrl+backslash"),
    ("ctrl_s", b"\x13", "ctrl+s"),
    ("ctrl_q", b"\x11", "ctrl+q"),
    ("ctrl_v", b"\x16", "ctrl+v"),
    ("up", b"\x1b[A", "Up"),
    ("down", b"\x1b[B", "Down"),
    ("right", b"\x1b[C", "Right"),
    ("left", b"\x1b[D", "Left"),
    ("home", b"\x1b[H", "Home"),
    ("end", b"\x1b[F", "End"),
    ("page_up", b"\x1b[5~", "Prior"),
    ("page_down", b"\x1b[6~", "Next"),
    ("insert", b"\x1b[2~", "Insert"),
    ("delete", b"\x1b[3~", "Delete"),
    ("f1", b"\x1bOP", "F1"),
    ("f2", b"\x1bOQ", "F2"),
    ("f3", b"\x1bOR", "F3"),
    ("f4", b"\x1bOS", "F4"),
    ("f5", b"\x1b[15~", "F5"),
    ("f6", b"\x1b[17~", "F6"),
    ("f7", b"\x1b[18~", "F7"),
    ("f8", b"\x1b[19~", "F8"),
    ("f9", b"\x1b[20~", "F9"),
    ("f10", b"\x1b[21~", "F10"),
    ("f11", b"\x1b[23~", "F11"),
    ("f12", b"\x1b[24~", "F12"),
    ("alt_x", b"\x1bx", "alt+x"),
    ("ctrl_right", b"\x1b[1;5C", "ctrl+Right"),
    ("shift_f5", b"\x1b[15;2~", "shift+F5"),
    ("e_grave", "è".encode(), "egrave"),
    ("numpad_5", b"\x1b[E", "KP_Begin"),
    ("menu", b"\x1b[29~", "Menu"),
    ("f13", b"\x1b[25~", "F13"),
    ("f24", b"\x1b[45~", "F24"),
    ("ctrl_2", b"\x00", "ctrl+2"),
    ("ctrl_6", b"\x1e", "ctrl+6"),
    ("ctrl_1", b"1", "ctrl+1"),
    ("ctrl_semicolon", b";", "ctrl+semicolon"),
    ("ctrl_alt_a", b"\x1b\x01", "ctrl+alt+a"),
]

# Keys that must not end the wait when pressed alone, for which a terminal
# sends nothing. A lock key is pressed twice, so that it is off again for
# the keys after it.
MODIFIERS = [
    "Shift_L",
    "Shift_R",
    "Control_L",
    "Control_R",
    "Alt_L",
    "Caps_Lock Caps_Lock",
    "Num_Lock Num_Lock",
]

# Keys that the system keeps for itself, for which a terminal sends nothing
# either, and which must not end the wait.
SYSTEM_KEYS = [
    "XF86AudioRaiseVolume",
    "XF86AudioPlay",
    "Print",
    "Pause",
]


def _selected():
    """The tables as KEY selects them, and whether it selects every key."""
    if "KEY" not in os.environ:
        return KEYS, MODIFIERS, SYSTEM_KEYS, True
    names = os.environ["KEY"].split(",")
    known = [name for name, _, _ in KEYS] + MODIFIERS + SYSTEM_KEYS
    unknown = [name for name in names if name not in known]
    if unknown:
        raise ImportError(
            "KEY names %s, which no table of tests/e2e/keys.py has; the keys are: %s"
            % (", ".join(unknown), ", ".join(known))
        )
    return (
        [row for row in KEYS if row[0] in names],
        [key for key in MODIFIERS if key in names],
        [key for key in SYSTEM_KEYS if key in names],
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
