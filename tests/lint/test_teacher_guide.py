"""The teachers' guide, docs/guida-insegnanti.md, shows the prime test as
src/primality.cpp has it, and the divisions that it counts for each limit
are those that test makes."""

import os
import re
import unittest

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
GUIDE = os.path.join(CHECKOUT, "docs", "guida-insegnanti.md")
# A table of limits and their divisions, its header and the rows below it,
# digits grouped by spaces as Italian texts write them: "| 10 000 | 33 496 755 |".
COUNT_TABLE = re.compile(r"^\| N \| divisioni \|.*\n\|[-:| ]+\|\n((?:\|.*\n)+)", re.MULTILINE)
COUNT_ROW = re.compile(r"^\| ([\d ]+) \| ([\d ]+) \|", re.MULTILINE)


def divisions_as_the_loop_makes_them(limit):
    """The divisions of has_no_divisor_below for every candidate from 1 to
    limit, one a turn of its loop, from candidate - 1 down."""
    total = 0
    for candidate in range(1, limit + 1):
        for divisor in range(candidate - 1, 1, -1):
            total += 1
            if candidate % divisor == 0:
                break
    return total


def divisions_by_smallest_factor(limit):
    """The same count for large limits: none for 1 and 2, p - 2 for a prime
    p, and n - n/s for a number n whose smallest prime factor is s, where the
    loop meets n's largest divisor, n/s."""
    smallest = list(range(limit + 1))
    for factor in range(2, int(limit**0.5) + 1):
        if smallest[factor] == factor:
            for multiple in range(factor * factor, limit + 1, factor):
                if smallest[multiple] == multiple:
                    smallest[multiple] = factor
    return sum(n - 2 if smallest[n] == n else n - n // smallest[n] for n in range(3, limit + 1))


class TeacherGuide(unittest.TestCase):
    def setUp(self):
        with open(GUIDE, encoding="utf-8") as guide:
            self.guide = guide.read()

    def test_shows_the_prime_test_as_the_program_has_it(self):
        with open(os.path.join(CHECKOUT, "src", "primality.cpp"), encoding="utf-8") as source:
            code = source.read()
        self.assertIn("```cpp\n" + code + "```\n", self.guide)

    def test_counts_of_divisions_are_the_loops(self):
        for limit in (1, 2, 3, 10, 100, 1000):
            self.assertEqual(
                divisions_by_smallest_factor(limit), divisions_as_the_loop_makes_them(limit), limit
            )
        rows = [
            (int(limit.replace(" ", "")), int(divisions.replace(" ", "")))
            for table in COUNT_TABLE.findall(self.guide)
            for limit, divisions in COUNT_ROW.findall(table)
        ]
        limits = {limit for limit, _ in rows}
        self.assertTrue({10, 100, 1000, 10000} <= limits, "the guide's tables give %s" % rows)
        for limit, divisions in rows:
            with self.subTest(limit=limit):
                self.assertEqual(divisions, divisions_by_smallest_factor(limit))


if __name__ == "__main__":
    unittest.main()
