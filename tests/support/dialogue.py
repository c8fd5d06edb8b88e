"""What primi writes, for the tests to compare with: the one place in the
tests where its texts stand (the program's own are in src/listing.cpp)."""

import unittest

PROMPT = b"Indica fino a quale numero devono essere trovati i primi:  "
CLOSING = b"Premi un tasto per uscire del programma..."
# The header's halves, with the limit between them.
HEADER = (b"I numeri primi tra 1 e ", b" sono:")

ERRORS = {
    "no_number": b"primi: la risposta non contiene un numero intero; il limite vale 0",
    "out_of_range": b"primi: il numero non sta tra -2147483648 e 2147483647; il limite vale 0",
    "no_input": b"primi: nessun numero in ingresso; il limite vale 0",
}

# Replies on standard input, each with the limit that the header then names,
# the numbers listed, and the error that standard error names, if any.
REPLIES = [
    (b"10\n", 10, [1, 2, 3, 5, 7], None),
    (b"10\r\n", 10, [1, 2, 3, 5, 7], None),
    (b"1\n", 1, [1], None),
    (b"2\n", 2, [1, 2], None),
    (b"0\n", 0, [], None),
    (b"-5\n", -5, [], None),
    (b"  \n\n  10\n", 10, [1, 2, 3, 5, 7], None),
    (b"\f10\n", 10, [1, 2, 3, 5, 7], None),
    (b"\v10\n", 10, [1, 2, 3, 5, 7], None),
    (b"\t\r\n10\n", 10, [1, 2, 3, 5, 7], None),
    (b"12abc\n", 12, [1, 2, 3, 5, 7, 11], None),
    (b"\r\n  12abc\r\n", 12, [1, 2, 3, 5, 7, 11], None),
    (b"+7\n", 7, [1, 2, 3, 5, 7], None),
    (b"007\n", 7, [1, 2, 3, 5, 7], None),
    (b"10 20\n", 10, [1, 2, 3, 5, 7], None),
    (b"0x1F\n", 0, [], None),
    (b"1.000\n", 1, [1], None),
    (b"10", 10, [1, 2, 3, 5, 7], None),
    (b"abc\n", 0, [], "no_number"),
    (b"-\n", 0, [], "no_number"),
    (b"2147483648\n", 0, [], "out_of_range"),
    (b"-2147483649\n", 0, [], "out_of_range"),
    (b"", 0, [], "no_input"),
    (b"\n \n", 0, [], "no_input"),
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
    naming this file, where the expected text lives."""
    common = common_length(expected, arrived)
    return "from byte %d on, expected (tests/support/dialogue.py) %r, arrived %r" % (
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
