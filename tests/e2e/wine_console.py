"""What wine's console host traces (WINEDEBUG=trace+console), read to see
what primi.exe's key wait does: when it has begun (raw mode set, then a
read that waits), how many input records it has read, whether it is
blocked in its read, and when it has ended (any other mode set)."""

import re

# Under trace+console and no other channel: the drivers' own output stays
# as it was.
TRACE = "-all,trace+console"

RAW_MODE_SET = re.compile(r"SetConsoleMode \(\w+,0\)")
# A text written to the console, as wine's debug strings escape it.
WRITTEN = re.compile(r'WriteConsoleW \(\w+,L"((?:[^"\\]|\\.)*)"')
ESCAPES = {"\\n": "\n", "\\r": "\r", "\\t": "\t", '\\"': '"', "\\\\": "\\"}
OTHER_MODE_SET = re.compile(r"SetConsoleMode \(\w+,(?!0\))")
READ_WAITING = "pending read"
RECORD_READ = "read_console_input count 1"
RECORD_WRITTEN = "write_console_input"


def written(traced):
    """All that the trace shows written to the console, in order."""
    return "".join(
        re.sub(r"\\.", lambda escape: ESCAPES.get(escape.group(0), escape.group(0)), text)
        for text in WRITTEN.findall(traced)
    )


def blocked_in_a_read(traced):
    """Whether the last read of the console that the trace shows waits for
    a record. The key wait, which reads a record at a time, is so once it
    has taken every record there is; a wait that has ended reads on only
    what has already come, until the input is quiet, and never blocks."""
    return traced.rfind(READ_WAITING) > traced.rfind("read_console_input")


def ended(traced):
    """Whether the wait has given the console another mode than raw."""
    return OTHER_MODE_SET.search(traced) is not None
