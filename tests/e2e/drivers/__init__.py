"""The drivers: one a kind of console that the tiers run primi in, each in
a module of its own here with only its transport, all of one interface,
through which the runner of ../driver_cases.py runs every case. A tier's
test class is its driver, DriverCases and unittest.TestCase:

    class KeyWait(PseudoTerminal, DriverCases, unittest.TestCase)

A driver gives:

- start(reply, pasted=()): starts primi, types the reply's bytes, writes
  what was pasted into the prompt with them, as (pause, bytes) pieces
  (pastes.py), and returns once the key wait is ready: the closing message
  shown and the wait reading. Only a driver that can write pieces is given
  a paste. It fails, as support.dialogue.text_differs says, where the
  prompt or the closing message is not the one of tests/cases/dialogue.txt:
  in the bytes of the pseudo-terminal, on the screen of the tmux pane, of
  the pseudo-console and of the web page, in wine's trace of the console
  window and in the file that the host records' primi.exe writes. The X11 terminals' window
  is pixels: there, as in every tier, setUpModule's assert_program_texts
  has met a changed text before any test.
- press(key): presses a Key of tests/cases/keys.txt as its console takes
  keys: the bytes that a terminal sends, the key on a real keyboard, the
  browser's events of its press, or the record of its press.
- write(writes): writes a paste or a held key's repeats, as (pause, bytes)
  pieces (pastes.py).
- assert_still_waiting(): the wait has read all that was pressed or written
  since it began, and goes on.
- end(): waits for primi's end, types NEXT_LINE for the console's next
  reader, and returns an Ended.
- screen(): the screen's lines, where the driver can read them.

A driver that can only take a whole case at once, as the host records' does,
gives run_case(case) instead. CANNOT names what a driver cannot express, a
case's name or one of its needs, with the reason: the runner skips those
cases, saying it. A case that a driver could run but runs elsewhere is not
left out there: a driver runs every case it can express."""

import collections
import time

# How primi ended: its status, whether the console's mode is the one from
# before it, and the line that the console's next reader got, which the
# driver types as NEXT_LINE once primi has ended: anything that primi left
# in the input comes first.
Ended = collections.namedtuple("Ended", "status mode_restored next_line")
NEXT_LINE = "end"
# How every case ends: status 0, the mode back, nothing left for the next reader.
ENDED_WELL = Ended(0, True, NEXT_LINE)


def write_pieces(write, writes):
    """Writes each piece after its pause, with write(bytes)."""
    for pause, piece in writes:
        time.sleep(pause)
        write(piece)
