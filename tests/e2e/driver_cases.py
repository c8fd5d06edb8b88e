"""The runner, DriverCases, that runs every case through every driver
(drivers/, whose package says the interface), and the cases: each key of
tests/cases/keys.txt, the keys that send nothing, keys typed ahead, the
pastes of pastes.py and a held key, pastes into the prompt, the host
records of tests/cases/records.txt and the screen of the reply 10."""


import collections

from support import cases
from support.dialogue import console_screen
from drivers import ENDED_WELL
from keys import KEYS, NAMES, SILENT_KEYS, key_named, pressing, presses_keys
from pastes import a_line_a_write, as_vs_code_writes, at_once, held_key, paste_text, pastes

# What a case does once the wait is ready, each in a form that every driver
# takes: press a key of keys.txt; write pieces of bytes, each after its
# pause (pastes.py); or write the records of Windows' console input that a
# case of records.txt marked host holds, by the case's name, which only a
# driver that takes a whole case at once takes.
Press = collections.namedtuple("Press", "key")
Write = collections.namedtuple("Write", "writes")
Records = collections.namedtuple("Records", "case")

# A case: its name, the reply typed to the prompt, what it does once the
# wait is ready, a list of the forms above, whether that ends the wait
# (else the wait must go on, and a letter then ends it), what a driver must
# be able to do for it, beyond pressing a key, and what is pasted into the
# prompt after the reply, as writes, still arriving as the wait begins.
Case = collections.namedtuple("Case", "name reply inputs ends needs pasted", defaults=[()])

# The key that ends a case whose input must leave the wait waiting.
LETTER = key_named("letter")

# Every need a case may have, as CANNOT names them.
NEEDS = {
    "screen": "the screen read as text",
    "silent keys": "keys that a terminal sends nothing for, pressed alone",
    "typing ahead": "keys typed with the reply, before the wait begins",
    "writes": "writes of bytes in pieces, with pauses",
    "records": "Windows' console input records written as they are",
    # The web page's own tests'.
    "composition": "text composed by an input method, then committed",
    "phone": "a phone's width and touch screen",
    "offline": "a page cut off the network",
    "clipboard": "the clipboard read back",
}


def key_cases(keys):
    return [Case(key.name, b"1\r", [Press(key)], True, ()) for key in keys]


def silent_keys_case(keys):
    return Case(
        "keys_that_send_nothing", b"1\r", [Press(key) for key in keys], False, ("silent keys",)
    )


# The rest of the reply's line and a whole line typed ahead: the wait
# that read them would end before the letter.
TYPED_AHEAD = Case("typed_ahead", b"10 20\rxyz\r", [], False, ("typing ahead",))


def paste_cases():
    found = [Case(name, b"1\r", [Write(writes)], True, ("writes",)) for name, writes in pastes()]
    return found + [Case("held_key", b"1\r", [Write(held_key())], True, ("writes",))]


def pasted_into_the_prompt_cases():
    """Pastes into the prompt, after the reply: larger than a terminal's
    buffer, whose writer goes on only as the reader empties it; in VS Code's
    pieces; a line a write; bracketed. Whatever of them is still arriving as
    the wait begins must not end it."""
    return [
        Case("pasted_" + name, b"5\r", [], False, ("writes",), writes)
        for name, writes in (
            ("6000_bytes_at_once", at_once(paste_text(6000))),
            ("6000_bytes_as_vs_code", as_vs_code_writes(paste_text(6000))),
            ("3000_bytes_a_line_a_write", a_line_a_write(paste_text(3000))),
            ("6000_bytes_bracketed", at_once(paste_text(6000, bracketed=True))),
        )
    ]


def record_cases():
    """tests/cases/records.txt's cases marked host: records that a console
    host writes."""
    return [
        Case(name, b"1\r", [Records(name)], result == "ends", ("records",))
        for name, result, _, where, *_ in cases.rows("records.txt")
        if "host" in where.split(",")
    ]


class DriverCases:
    """The runner: the tests that every driver runs, each over its cases."""

    CANNOT = {}
    # Keys of the table for which the driver's console sends nothing, by
    # name, with the reason: they are pressed with the silent keys instead.
    SENDS_NOTHING = {}

    def cannot(self, case):
        """Why the driver cannot run the case, or None."""
        unknown = set(self.CANNOT) - set(NEEDS) - set(NAMES)
        if unknown:
            raise AssertionError("CANNOT names what is neither a key nor a need: %s" % unknown)
        for what in (case.name, *case.needs):
            if what in self.CANNOT:
                return self.CANNOT[what]
        return None

    def run_case(self, case):
        if case.pasted:
            self.start(case.reply, case.pasted)
        else:
            self.start(case.reply)
        for action in case.inputs:
            if isinstance(action, Press):
                self.press(action.key)
            elif isinstance(action, Write):
                self.write(action.writes)
            else:
                raise AssertionError(
                    "%s: only a driver that takes a whole case (run_case) writes %r"
                    % (case.name, action)
                )
        if not case.ends:
            self.assert_still_waiting()
            self.press(LETTER)
        self.assertEqual(self.end(), ENDED_WELL)

    def run_cases(self, each_case):
        reasons = {self.cannot(case) for case in each_case}
        if len(reasons) == 1 and None not in reasons:
            self.skipTest(reasons.pop())
        for case in each_case:
            with self.subTest(case=case.name):
                reason = self.cannot(case)
                if reason:
                    self.skipTest(reason)
                self.run_case(case)

    def keys_that_send_nothing(self):
        """The keys pressed alone that must not end the wait."""
        keys = SILENT_KEYS + [key for key in KEYS if key.name in self.SENDS_NOTHING]
        return [key for key in keys if key.name not in self.CANNOT]

    @presses_keys
    def test_keys_that_end_the_wait(self):
        if not KEYS:
            self.skipTest("KEY selects no key that ends the wait, so none is pressed")
        for case in key_cases(KEYS):
            with pressing(self, case.name):
                reason = self.SENDS_NOTHING.get(case.name) or self.cannot(case)
                if reason:
                    self.skipTest(reason)
                self.run_case(case)

    @presses_keys
    def test_keys_that_send_nothing_do_not_end_the_wait(self):
        keys = self.keys_that_send_nothing()
        if not keys:
            self.skipTest("KEY selects no key that sends nothing, so none is pressed")
        self.run_cases([silent_keys_case(keys)])

    def test_keys_typed_ahead_do_not_end_the_wait(self):
        self.run_cases([TYPED_AHEAD])

    def test_pastes_and_held_keys_leave_nothing(self):
        # Whatever keeps coming after the first byte, in one write or in the
        # pieces and pauses of the terminals students use, bracketed or
        # not, past the terminal's buffer, or a held key's repeats, is read
        # until the input is quiet, and none of it is left.
        self.run_cases(paste_cases())

    def test_pastes_into_the_prompt_do_not_end_the_wait(self):
        self.run_cases(pasted_into_the_prompt_cases())

    def test_records_as_a_console_host_writes_them(self):
        self.run_cases(record_cases())

    def test_screen_of_the_reply_ten(self):
        case = Case("reply_ten", b"10\r", [Press(LETTER)], True, ("screen",))
        reason = self.cannot(case)
        if reason:
            self.skipTest(reason)
        self.start(case.reply)
        self.assertEqual(self.screen(), console_screen(b"10", 10, [1, 2, 3, 5, 7]))
        self.press(LETTER)
        self.assertEqual(self.end(), ENDED_WELL)
