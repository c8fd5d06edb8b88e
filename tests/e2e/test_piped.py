"""primi with its standard streams on pipes and no controlling terminal."""

import unittest

from support.dialogue import (
    REPLIES,
    assert_output,
    assert_program_texts,
    error_output,
    piped_output,
)
from support.running import program, run_without_terminal
from support.settings import take_build_settings

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([program()])


class PipedReplies(unittest.TestCase):
    def test_replies(self):
        for reply, header, numbers, error in REPLIES:
            with self.subTest(reply=reply):
                result = run_without_terminal([program()], reply)
                assert_output(result.stdout, piped_output(header, numbers))
                assert_output(result.stderr, error_output(error), "standard error")
                self.assertEqual(result.returncode, 0)

    def test_arguments_are_ignored(self):
        result = run_without_terminal([program(), "--help", "5"], b"10\n")
        assert_output(result.stdout, piped_output(10, [1, 2, 3, 5, 7]))
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
