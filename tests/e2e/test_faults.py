"""primi against broken streams and hostile replies: it still runs to its end
with status 0, in bounded time."""

import random
import signal
import subprocess
import unittest

from support.dialogue import (
    PROMPT,
    assert_output,
    assert_program_texts,
    error_output,
    header_line,
    piped_output,
)
from support.running import TIMEOUT, program, run_without_terminal
from support.settings import take_build_settings

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([program()])


def shell(redirections, reply=b""):
    """Runs primi from sh with the given redirections."""
    return run_without_terminal(["sh", "-c", 'exec "$0" ' + redirections, program()], reply)


def run(reply):
    return run_without_terminal([program()], reply)


# UTF-8's byte-order mark, passed over at the reply's start.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def reply_rules(reply):
    """The limit and error name that the reply's rules give, written apart
    from the program's reader: the one model of them that the tests keep
    (the reader's fuzzer checks what holds of any right answer instead)."""
    marked = next((size for size in (3, 2, 1) if reply[:size] == BYTE_ORDER_MARK[:size]), 0)
    if marked == len(BYTE_ORDER_MARK):
        reply = reply[marked:]
    elif marked:
        return 0, "no_number"
    text = reply.decode("latin-1").lstrip(" \t\n\v\f\r")
    if not text:
        return 0, "no_input"
    sign = ""
    if text[0] in "+-":
        sign, text = text[0], text[1:]
    digits = ""
    while text and text[0] in "0123456789":
        digits, text = digits + text[0], text[1:]
    if not digits:
        return 0, "no_number"
    value = int(sign + digits)
    if not -(2**31) <= value < 2**31:
        return 0, "out_of_range"
    return value, None


class BrokenStreams(unittest.TestCase):
    def test_output_that_cannot_be_written(self):
        for name, redirections in [
            ("stdout closed", ">&-"),
            ("stdout and stderr closed", ">&- 2>&-"),
            ("stdout on a full device", ">/dev/full"),
        ]:
            with self.subTest(name):
                result = shell(redirections, b"100\n")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")

    def test_input_that_cannot_be_read(self):
        for name, redirections in [("stdin closed", "<&-"), ("a folder as stdin", "</")]:
            with self.subTest(name):
                result = shell(redirections)
                self.assertEqual(result.returncode, 0)
                assert_output(result.stdout, piped_output(0, []))
                assert_output(result.stderr, error_output("no_input"), "standard error")

    def test_reader_that_goes_away_in_the_middle_of_the_list(self):
        child = subprocess.Popen(
            [program()],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
        )
        child.stdin.write(b"20000\n")
        child.stdin.close()
        # Read into the list, then go away while it is still being written.
        self.assertEqual(child.stdout.read(len(PROMPT)), PROMPT)
        child.stdout.readline()
        child.stdout.readline()
        child.stdout.close()
        child.wait(timeout=TIMEOUT)
        errors = child.stderr.read()
        child.stderr.close()
        self.assertEqual(
            child.returncode,
            0,
            "ended by %s"
            % (signal.Signals(-child.returncode).name if child.returncode < 0 else "status"),
        )
        self.assertEqual(errors, b"")


class HostileReplies(unittest.TestCase):
    def test_twenty_megabytes_of_white_space_before_the_number(self):
        result = run(b" \t\n" * (20 * 1024 * 1024 // 3) + b"10\n")
        assert_output(result.stdout, piped_output(10, [1, 2, 3, 5, 7]))
        self.assertEqual(result.returncode, 0)

    def test_a_million_digits(self):
        result = run(b"9" * 1_000_000 + b"\n")
        assert_output(result.stdout, piped_output(0, []))
        assert_output(result.stderr, error_output("out_of_range"), "standard error")

    def test_nul_byte_before_the_number(self):
        result = run(b"\x0010\n")
        assert_output(result.stdout, piped_output(0, []))
        assert_output(result.stderr, error_output("no_number"), "standard error")

    def test_random_binary_replies(self):
        generator = random.Random(20261222)
        alphabet = b" \t\r\n+-0123456789x.\x00\xff\xef\xbb\xbf"
        for _ in range(200):
            length = generator.randrange(0, 16)
            if generator.random() < 0.5:
                reply = bytes(generator.choice(alphabet) for _ in range(length))
            else:
                reply = bytes(generator.randrange(256) for _ in range(length))
            limit, error = reply_rules(reply)
            if limit > 2000:
                continue  # a long listing is not what this test is about
            with self.subTest(reply=reply):
                result = run(reply)
                self.assertEqual(result.returncode, 0)
                header = header_line(limit) + b"\n"
                self.assertEqual(
                    result.stdout[: len(PROMPT) + 1 + len(header)], PROMPT + b"\n" + header
                )
                assert_output(result.stderr, error_output(error), "standard error")


if __name__ == "__main__":
    unittest.main()
