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

# The forms of the fields, each a regular expression of a field as written.
C_STRING = r'"(?:[^"\\]|\\.)*"'
WORD = r"[a-z0-9_]+"
NUMBER = r"-?[0-9]+"
RECORD = r"[+-][0-9a-f]+(/[0-9a-f]+)?(@[0-9a-f]+)?"
# Each file's columns, in order; in the files of REPEATED the last stands
# for the rest of the line, a field or more of its form.
COLUMNS = {
    "dialogue.txt": [WORD, C_STRING],
    "replies.txt": [C_STRING, NUMBER, r"-|no_number|out_of_range|no_input", C_STRING]
    + [r"\*|-|[0-9]+"],
    "keys.txt": [WORD, C_STRING, C_STRING, C_STRING, RECORD, r"key|modifier|system"],
    "records.txt": [WORD, r"ends|waits", r"[0-9]+", r"(unit|host)(,(unit|host))*"]
    + ["%s|~[0-9]+|%s" % (RECORD, C_STRING)],
}
# Whose last column may repeat.
REPEATED = {"replies.txt", "records.txt"}


class CaseError(ValueError):
    """A row of a case file that is not of its file's form."""


def check_row(name, number, fields):
    """Fails, naming the file and the line, where a row is not of its
    file's form."""
    columns = COLUMNS[name]
    repeated = name in REPEATED
    if len(fields) < len(columns) or (len(fields) > len(columns) and not repeated):
        raise CaseError(
            "tests/cases/%s:%d: %d fields where its rows have %s%d"
            % (name, number, len(fields), "at least " if repeated else "", len(columns))
        )
    for index, field in enumerate(fields):
        form = columns[min(index, len(columns) - 1)]
        if not re.fullmatch(form, field):
            raise CaseError(
                "tests/cases/%s:%d: field %d, %s, is not of the form %s"
                % (name, number, index + 1, field, form)
            )


def rows(name):
    """Each case of tests/cases/NAME as a list of its fields, each string
    as the bytes it stands for. A row not of the file's form fails, naming
    the file and the line."""
    found = []
    with open(os.path.join(FOLDER, name), encoding="utf-8") as cases:
        for number, line in enumerate(cases, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = FIELD.findall(line)
            check_row(name, number, fields)
            found.append(
                [
                    # Python's escapes are C's, for those the cases use.
                    ast.literal_eval("b" + field) if field.startswith('"') else field
                    for field in fields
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
