"""The sample run that README.md, LEGGIMI.md and both manual pages show,
the reply 10 on a terminal, is the dialogue that the tests expect of primi."""

import os
import unittest

from support.dialogue import PROMPT, console_screen, first_difference

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
SAMPLE = "\n".join(console_screen(b"10", 10, [1, 2, 3, 5, 7]))


def block_after(lines, opening, closing):
    """The lines of the first block between an opening and a closing line
    whose first line starts with the prompt."""
    start = None
    for number, line in enumerate(lines):
        if start is None and line == opening:
            start = number + 1
        elif start is not None and line == closing:
            if lines[start].startswith(PROMPT.decode().rstrip()):
                return lines[start:number]
            start = None
    return []


def shown_in(name):
    with open(os.path.join(CHECKOUT, name), encoding="utf-8") as text:
        lines = text.read().split("\n")
    if name.endswith(".md"):
        return "\n".join(block_after(lines, "```", "```"))
    return "\n".join(block_after(lines, ".EX", ".EE"))


class SampleDialogue(unittest.TestCase):
    def test_each_page_shows_the_dialogue(self):
        for name in ("README.md", "LEGGIMI.md", "man/primi.1", "man/primi.it.1"):
            with self.subTest(page=name):
                shown = shown_in(name)
                if shown != SAMPLE:
                    self.fail(
                        "%s's sample run differs %s" % (name, first_difference(SAMPLE, shown))
                    )


if __name__ == "__main__":
    unittest.main()
