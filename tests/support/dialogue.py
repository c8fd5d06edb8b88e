"""What primi writes, for the tests to compare with, from the texts and
replies of tests/cases/ (the program's own texts are in src/listing.cpp)."""

import unittest

from support import cases
from support.running import run_without_terminal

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


def row_at(expected, offset):
    """The row of tests/cases/dialogue.txt whose text holds the byte (or
    character) at offset of an expected output, or None."""
    for name, text in _TEXTS.items():
        text = text if isinstance(expected, bytes) else text.decode()
        start = expected.find(text)
        while start != -1:
            if start <= offset < start + len(text):
                return name
            start = expected.find(text, start + 1)
    return None


def first_difference(expected, arrived, shown=160):
    """Both texts from the first byte (or character) where they differ,
    naming where to mend a text that the program and the tests do not
    share: the row of tests/cases/dialogue.txt, or src/listing.cpp."""
    common = common_length(expected, arrived)
    row = row_at(expected, common)
    where = (
        "; the program's texts are in src/listing.cpp, the tests' in the row %s of"
        " tests/cases/dialogue.txt: mend the one that is wrong" % row
        if row
        else ""
    )
    return "from byte %d on, expected %r, arrived %r%s" % (
        common,
        expected[common : common + shown],
        arrived[common : common + shown],
        where,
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


def assert_program_texts(command, newline=b"\n"):
    """Fails, once for a whole tier, where the program that command starts
    does not write the texts of tests/cases/dialogue.txt: its dialogue with
    a reply that gives no limit, which shows every text but two of the
    errors'. A tier's setUpModule calls it, so that one changed text is one
    failure, which names where to mend it, and no test of the tier runs on
    a program whose texts it does not know."""
    result = run_without_terminal(command, b"abc" + newline)
    assert_output(result.stdout, piped_output(0, [], newline), "the dialogue of the reply abc")
    assert_output(result.stderr, error_output("no_number", newline), "its standard error")


def assert_dialogue_shown(shown):
    """Fails, as text_differs says, where what primi wrote up to its key
    wait, as bytes or text, does not hold the prompt of
    tests/cases/dialogue.txt and end with its closing message."""
    prompt, closing = PROMPT, CLOSING
    if isinstance(shown, str):
        prompt, closing = prompt.decode(), closing.decode()
    if prompt not in shown:
        raise text_differs("the prompt never came", prompt, shown[: len(prompt)])
    if not shown.endswith(closing):
        raise text_differs(
            "the closing message did not come before the key wait",
            closing,
            shown[-len(closing) :],
        )


def assert_output(arrived, expected, what="the output"):
    """Fails where arrived is not expected, showing both from the first
    byte where they differ."""
    if arrived != expected:
        raise text_differs("%s differs" % what, expected, arrived)
