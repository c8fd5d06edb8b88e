"""The test cases that stand as data in tests/cases/, read for the Python
tests; cmake/cases.cmake reads the same files for the C and C++ ones.

A case file holds a case a line, its fields parted by spaces: a string is a
C string in double quotes, with C's escapes (an octal one has three
digits); any other field is a word. Blank lines and lines that begin with
# are left out."""

import ast
import os
import re

# The real folder: tests/e2e/support is a link to tests/support.
FOLDER = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "cases")
FIELD = re.compile(r'"(?:[^"\\]|\\.)*"|\S+')


def rows(name):
    """Each case of tests/cases/NAME as a list of its fields, each string
    as the bytes it stands for."""
    found = []
    with open(os.path.join(FOLDER, name), encoding="utf-8") as cases:
        for line in cases:
            if line.strip() and not line.startswith("#"):
                found.append(
                    [
                        # Python's escapes are C's, for those the cases use.
                        ast.literal_eval("b" + field) if field.startswith('"') else field
                        for field in FIELD.findall(line)
                    ]
                )
    return found


def texts():
    """dialogue.txt: each text by its name."""
    return {name: text for name, text in rows("dialogue.txt")}


def replies():
    """replies.txt: each reply with its limit, its error (None for none),
    what the read leaves unread, and the numbers listed (None where the list
    is too long for a test)."""
    return [
        (
            reply,
            int(limit),
            None if error == "-" else error,
            unread,
            None if listed == ["*"] else [int(n) for n in listed if n != "-"],
        )
        for reply, limit, error, unread, *listed in rows("replies.txt")
    ]
