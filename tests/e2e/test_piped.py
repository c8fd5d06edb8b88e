"""primi with its standard streams on pipes and no controlling terminal."""

import unittest

from support.dialogue import error_output, piped_output
from support.running import program, run_without_terminal
from support.settings import take_build_settings

take_build_settings(__name__)


class PipedReplies(unittest.TestCase):
    CASES = [
        (b"10\n", 10, [1, 2, 3, 5, 7], None),
        (b"1\n", 1, [1], None),
        (b"2\n", 2, [1, 2], None),
        (b"0\n", 0, [], None),
        (b"-5\n", -5, [], None),
        (b"  \n\n  10\n", 10, [1, 2, 3, 5, 7], None),
        (b"\f10\n", 10, [1, 2, 3, 5, 7], None),
        (b"\v10\n", 10, [1, 2, 3, 5, 7], None),
        (b"\t\r\n10\n", 10, [1, 2, 3, 5, 7], None),
        (b"12abc\n", 12, [1, 2, 3, 5, 7, 11], None),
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

    def test_replies(self):
        for reply, header, numbers, error in self.CASES:
            with self.subTest(reply=reply):
                result = run_without_terminal([program()], reply)
                self.assertEqual(result.stdout, piped_output(header, numbers))
                self.assertEqual(result.stderr, error_output(error))
                self.assertEqual(result.returncode, 0)

    def test_arguments_are_ignored(self):
        result = run_without_terminal([program(), "--help", "5"], b"10\n")
        self.assertEqual(result.stdout, piped_output(10, [1, 2, 3, 5, 7]))
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
