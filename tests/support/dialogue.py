"""What primi writes, for the tests to compare with, from the texts and
replies of tests/cases/ (the program's own texts are in src/listing.cpp)."""

import unittest

from support import cases

_TEXTS = cases.texts()
PROMPT = _TEXTS["prompt"]
CLOSING = _TEXTS["closing"]
# The header's halves, with the limit between them.
HEADER = (_TEXTS["header_start"], _TEXTS["header_end"])
ERRORS = {error: _TEXTS[error] for error in ("no_number", "out_of_range", "no_input")}

# Replies on standard input, each with the limit that the header then names,
# the numbers listed, and the error that standard error names, if any: every
# reply of tests/cases/replies.txt whose list is short enough to run.
REPLIES = [
    (reply, limit, listed, error)
    for reply, limit, error, _, listed in cases.replies()
    if listed is not None
]


def error_output(error, newline=b"\n"):
    """What standard error holds for an error name, or for None."""
    return ERRORS[error] + newline if error else b""


def header_line(limit):
    """The header that names the limit, without its line end."""
    return HEADER[0] + str(limit).encode() + HEADER[1]


def listing(header, numbers, newline=b"\n"):
    """The dialogue's output after the prompt and its line end."""
    lines = b"".join(str(n).encode() + newline for n in numbers)
    return header_line(header) + newline + newline + lines + newline + CLOSING


def piped_output(header, numbers, newline=b"\n"):
    """All of standard output when the reply is not echoed."""
    return PROMPT + newline + listing(header, numbers, newline)


def console_screen(reply, header, numbers):
    """The lines of a console's screen, blanks at their ends left out, once
    the reply has been typed and echoed and the closing message shown."""
    return [
        (PROMPT + reply).decode(),
        "",
        header_line(header).decode(),
        "",
        *(str(n) for n in numbers),
        "",
        CLOSING.decode(),
    ]


def common_length(expected, arrived):
    """How many bytes (or characters) the two texts share from the start."""
    common = 0
    while common < min(len(expected), len(arrived)) and expected[common] == arrived[common]:
        common += 1
    return common


def first_difference(expected, arrived, shown=160):
    """Both texts from the first byte (or character) where they differ,
    naming the file where the expected texts live."""
    common = common_length(expected, arrived)
    return "from byte %d on, expected (tests/cases/dialogue.txt) %r, arrived %r" % (
        common,
        expected[common : common + shown],
        arrived[common : common + shown],
    )


# The differences from the expected texts met so far in this run of a tier,
# each by the bytes where it begins: a tier reports each once, and a later
# test that meets it again is skipped before it presses any key, so that one
# wrong letter is one failure, not one for each key.
_reported = set()


def text_differs(what, expected, arrived):
    """The exception to raise where primi's text is not the expected one:
    a failure that shows both texts from where they differ, the first time
    the tier meets that difference, and a skip that names it after that."""
    common = common_length(expected, arrived)
    cause = (expected[common : common + 40], arrived[common : common + 40])
    difference = first_difference(expected, arrived)
    if cause in _reported:
        return unittest.SkipTest("the same difference as reported before: " + difference)
    _reported.add(cause)
    return AssertionError("%s, %s" % (what, difference))


def assert_output(test, arrived, expected, what="the output"):
    """Fails test where arrived is not expected, showing both from the
    first byte where they differ."""
    if arrived != expected:
        raise text_differs("%s differs" % what, expected, arrived)
