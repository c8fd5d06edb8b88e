"""primi with its standard streams on pipes and no controlling terminal."""

import subprocess
import unittest

from dialogue import ERRORS, piped_output, program


def run(reply, *args):
    # A new session has no controlling terminal, so the key wait ends at once
    # instead of waiting on the terminal that runs the tests.
    return subprocess.run([program(), *args], input=reply, capture_output=True,
                          start_new_session=True, timeout=60, check=False)


class PipedReplies(unittest.TestCase):
    CASES = [
        (b"10\n", 10, [1, 2, 3, 5, 7], None),
        (b"1\n", 1, [1], None),
        (b"2\n", 2, [1, 2], None),
        (b"0\n", 0, [], None),
        (b"-5\n", -5, [], None),
        (b"  \n\n  10\n", 10, [1, 2, 3, 5, 7], None),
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
                result = run(reply)
                self.assertEqual(result.stdout, piped_output(header, numbers))
                expected_error = ERRORS[error] + b"\n" if error else b""
                self.assertEqual(result.stderr, expected_error)
                self.assertEqual(result.returncode, 0)

    def test_arguments_are_ignored(self):
        result = run(b"10\n", "--help", "5")
        self.assertEqual(result.stdout, piped_output(10, [1, 2, 3, 5, 7]))
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
