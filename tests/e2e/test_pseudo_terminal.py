"""primi in a real pseudo-terminal: the screen, the key wait and the terminal's mode."""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from support.dialogue import CLOSING, PROMPT, assert_program_texts, listing
from support.running import TIMEOUT, program, skip_for_want_of, wait_until
from support.settings import take_build_settings
from drivers import ENDED_WELL
from drivers.pseudo_terminal import (
    PseudoTerminal,
    child_process_of,
    expect_among,
    expect_closing,
    expect_end,
    expect_prompt,
    hang_up,
    local_flags,
    no_core_dumps,
    send_key,
    spawn,
    wait_for_raw_mode,
    write_pieces,
)
from driver_cases import LETTER, DriverCases
from pastes import at_once, paste_text
from keys import load_tests  # noqa: F401 (unittest's hook)

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([program()])


# A library that makes poll() answer for terminals as macOS's does.
POLL_LIKE_MACOS = os.environ["POLL_LIKE_MACOS"]
# A library that makes the Nth call of a terminal function fail (FAIL_CALL).
FAILING_TERMINAL_CALLS = os.environ["FAILING_TERMINAL_CALLS"]


def user_home():
    """The home of the user who runs the tests, where a shell keeps its
    history: HOME, else the user's passwd entry's; None where there is
    neither, as for a container builder's uid without an entry."""
    if os.environ.get("HOME"):
        return os.environ["HOME"]
    try:
        return pwd.getpwuid(os.getuid()).pw_dir
    except KeyError:
        return None


def lines_in_user_history(home, text):
    """How many lines of the history files that a shell keeps in home hold
    text."""
    count = 0
    for name in (".bash_history", ".sh_history", ".history"):
        try:
            with open(os.path.join(home, name), "rb") as history:
                count += sum(text in line for line in history)
        except FileNotFoundError:
            pass
    return count


def process_state(pid):
    """The state letter that ps shows, T for stopped."""
    return (
        subprocess.run(
            ["ps", "-o", "stat=", "-p", str(pid)], capture_output=True, check=True, timeout=TIMEOUT
        )
        .stdout.decode()
        .strip()[:1]
    )


# Every signal whose default action ends the program, as this system has them.
# qemu's user emulation hands the program a real-time signal N as N - 2, and
# SIGRTMIN - 2 is one the target's C library keeps for itself, which the
# program cannot catch: under an emulator that one is not tried.
ENDING_SIGNALS = [
    getattr(signal, name)
    for name in (
        "SIGHUP",
        "SIGINT",
        "SIGQUIT",
        "SIGTERM",
        "SIGUSR1",
        "SIGUSR2",
        "SIGALRM",
        "SIGVTALRM",
        "SIGPROF",
        "SIGXCPU",
        "SIGXFSZ",
        "SIGIO",
        "SIGPWR",
        "SIGSTKFLT",
        "SIGABRT",
        "SIGSEGV",
        "SIGBUS",
        "SIGFPE",
        "SIGILL",
        "SIGSYS",
        "SIGTRAP",
        "SIGRTMIN",
        "SIGRTMAX",
    )
    if hasattr(signal, name) and not (name == "SIGRTMIN" and os.environ.get("EMULATED"))
]


def ignore_hang_up():
    """Starts primi with SIGHUP ignored, as nohup does."""
    no_core_dumps()
    signal.signal(signal.SIGHUP, signal.SIG_IGN)


def assert_exits_with_status_zero(test, child):
    """Waits for primi's end, which must be an exit with status 0."""

    def exit_status():
        pid, status = os.waitpid(child.pid, os.WNOHANG)
        return pid and [status]

    (status,) = wait_until("primi's end", exit_status)
    test.assertTrue(os.WIFEXITED(status), "ended by signal %d" % os.WTERMSIG(status))
    test.assertEqual(os.WEXITSTATUS(status), 0)


def waiting_for_key(reply=b"1\r", preexec_fn=no_core_dumps):
    """Starts primi, answers the prompt, and returns once the key wait has
    begun, with the terminal's mode from before the reply."""
    child = spawn(program(), preexec_fn=preexec_fn)
    expect_prompt(child)
    mode_before = termios.tcgetattr(child.child_fd)
    child.send(reply)
    expect_closing(child)
    wait_for_raw_mode(child)
    return child, mode_before


def pselect_calls(log):
    """How many times the key wait has begun to wait, as CALL_LOG says."""
    try:
        with open(log) as calls:
            return len(calls.readlines())
    except FileNotFoundError:
        return 0


def press_key_and_wait(child, key=b"x"):
    child.send(key)
    expect_end(child)
    child.wait()


def terminal_listing(header, numbers):
    return listing(header, numbers).replace(b"\n", b"\r\n")


class Screen(unittest.TestCase):
    def test_reply_ten_with_its_echo(self):
        child = spawn(program())
        expect_prompt(child)
        self.assertEqual(child.before, b"")
        child.send(b"10\r")
        expect_closing(child)
        self.assertEqual(
            child.before + child.after, b"10\r\n\r\n" + terminal_listing(10, [1, 2, 3, 5, 7])
        )
        # The closing message is on screen while the program still waits.
        wait_for_raw_mode(child)
        self.assertTrue(child.isalive())
        press_key_and_wait(child)
        self.assertEqual(child.before, b"", "the key was echoed")
        self.assertEqual(child.exitstatus, 0)

    def test_standard_input_from_a_pipe(self):
        child = spawn("sh", "-c", 'printf "10\\n" | "$0"', program())
        expect_closing(child)
        self.assertEqual(
            child.before + child.after, PROMPT + b"\r\n" + terminal_listing(10, [1, 2, 3, 5, 7])
        )
        wait_for_raw_mode(child)
        press_key_and_wait(child)
        self.assertEqual(child.exitstatus, 0)

    def test_interrupt_at_the_prompt_ends_the_program(self):
        child = spawn(program())
        expect_prompt(child)
        child.sendintr()
        expect_end(child)
        child.wait()
        self.assertEqual(child.signalstatus, signal.SIGINT)
        self.assertNotIn(CLOSING, child.before)


class KeyWait(PseudoTerminal, DriverCases, unittest.TestCase):
    """The pseudo-terminal's driver with every driver's cases, and what only
    a pseudo-terminal shows of the key wait."""

    def assert_ends_the_wait_whole(self, press, reply=b"1\r", **start):
        """Starts primi as start() does, calls press(child) once the wait
        has begun, and checks the end."""
        self.start(reply, **start)
        press(self.child)
        self.assertEqual(self.end(), ENDED_WELL)

    # Keys whose bytes arrive in two pieces: an escape sequence, and UTF-8
    # characters whose first byte is at either end of the lead bytes of two,
    # three and four bytes.
    KEYS_IN_PIECES = [
        (b"\x1b[1", b"5~"),
        (b"\xc2", b"\xa9"),
        (b"\xdf", b"\xbf"),
        (b"\xe0", b"\xa4\x85"),
        (b"\xef", b"\xbc\xa1"),
        (b"\xf0", b"\x9f\x98\x80"),
        (b"\xf4", b"\x8f\xbf\xbf"),
    ]

    def test_keys_in_pieces_and_long_input_end_the_wait_whole(self):
        # The keys in pieces, where poll() serves terminals and where it
        # serves none; far more than one read takes, in one write, so that
        # all of it is waiting when the first byte ends the wait; and a lone
        # Esc where poll() serves no terminal.
        cases = [
            (first + rest, (first, rest), preload)
            for first, rest in self.KEYS_IN_PIECES
            for preload in ("", POLL_LIKE_MACOS)
        ]
        cases += [(b"long_input", b"echo pasted\r" * 150, "")]
        cases += [(b"lone_escape", b"\x1b", POLL_LIKE_MACOS)]
        for name, key, preload in cases:
            with self.subTest(key=name, preload=preload):
                self.assert_ends_the_wait_whole(
                    lambda child, key=key: send_key(child, key), preload=preload
                )

    def test_enter_ends_the_wait_whatever_the_input_flags(self):
        # A terminal that drops, or turns into a line feed, the carriage
        # return that Enter sends.
        # Each with a reply that ends a line under those flags.
        for flags, reply in (("igncr", b"1\n"), ("-icrnl", b"1\n"), ("inlcr", b"1\r")):
            with self.subTest(flags=flags):
                child = spawn("sh", "-c", 'stty $1 && exec "$0"', program(), flags)
                expect_prompt(child)
                mode_before = termios.tcgetattr(child.child_fd)
                child.send(reply)
                expect_closing(child)
                wait_for_raw_mode(child)
                press_key_and_wait(child, b"\r")
                self.assertEqual(child.exitstatus, 0)
                self.assertEqual(termios.tcgetattr(child.child_fd), mode_before)

    def test_terminal_is_raw_only_during_the_wait(self):
        child, mode_before = waiting_for_key()
        iflag, _, _, lflag = termios.tcgetattr(child.child_fd)[:4]
        for name in ("ICANON", "ECHO", "ISIG", "IEXTEN"):
            self.assertFalse(lflag & getattr(termios, name), name)
        self.assertFalse(iflag & termios.IXON, "IXON")
        press_key_and_wait(child)
        self.assertEqual(child.exitstatus, 0)
        self.assertEqual(termios.tcgetattr(child.child_fd), mode_before)

    def test_standard_input_closed(self):
        # The terminal, opened for the wait, is then descriptor 0; with no
        # reply to read, the wait begins at once.
        self.assert_ends_the_wait_whole(lambda child: child.send(b"x"), reply=b"", redirect="<&-")

    def test_ending_signal_during_the_wait_restores_the_mode(self):
        for sig in ENDING_SIGNALS:
            with self.subTest(signal=sig.name):
                child, mode_before = waiting_for_key()
                child.kill(sig)
                expect_end(child)
                child.wait()
                self.assertEqual(child.signalstatus, sig)
                self.assertEqual(termios.tcgetattr(child.child_fd), mode_before)

    def test_other_signals_leave_the_wait_raw(self):
        # Spawned into a new terminal, the shell and the program are an
        # orphaned process group: the kernel does not stop it, so the job
        # control signals give the terminal back, take it again at once and
        # wait again; the kernel discards the others, which the program
        # leaves ignored.
        for sig, waits_again in (
            (signal.SIGPIPE, False),
            (signal.SIGWINCH, False),
            (signal.SIGCHLD, False),
            (signal.SIGURG, False),
            (signal.SIGCONT, True),
            (signal.SIGTSTP, True),
            (signal.SIGTTIN, True),
            (signal.SIGTTOU, True),
        ):
            with self.subTest(signal=sig.name):
                log = os.path.join(self.folder, "%s.calls" % sig.name)

                def send_signal(pid, sig=sig, waits_again=waits_again, log=log):
                    wait_until("the wait waiting", lambda: pselect_calls(log) == 1)
                    os.kill(pid, sig)
                    if waits_again:
                        wait_until("the wait waiting again", lambda: pselect_calls(log) == 2)

                self.start(b"1\r", preload=FAILING_TERMINAL_CALLS, environment={"CALL_LOG": log})
                send_signal(child_process_of(self.child.pid))
                self.press(LETTER)
                self.assertEqual(self.end(), ENDED_WELL)

    def test_hang_up_ends_the_wait_when_sighup_is_ignored(self):
        # Started with SIGHUP ignored, as under nohup, the program must not
        # die by it; the terminal going away then fails the read instead,
        # and that ends the wait normally: before a key, or with only the
        # first byte of one read.
        for first_bytes in (b"", b"\x1b"):
            with self.subTest(first_bytes=first_bytes):
                child, _ = waiting_for_key(preexec_fn=ignore_hang_up)
                if first_bytes:
                    child.send(first_bytes)
                    time.sleep(0.04)  # less than the wait for the rest of a key
                hang_up(child)
                assert_exits_with_status_zero(self, child)

    def test_hang_up_while_a_paste_into_the_prompt_still_arrives(self):
        # The terminal goes away while the wait reads what was pasted after
        # the reply, before it is ready: the read fails, and primi ends at
        # once, as when it goes away during the wait. The paste is far more
        # than the terminal's buffers hold, so that its write ends only once
        # primi has read most of it, all of it in that reading.
        child = spawn(program(), preexec_fn=ignore_hang_up)
        expect_prompt(child)
        child.send(b"1\r")
        write_pieces(child, at_once(paste_text(300_000)))
        self.assertEqual(
            local_flags(child) & (termios.ICANON | termios.ECHO),
            termios.ICANON,
            "the wait is not reading what arrives with line input on and echo off",
        )
        hang_up(child)
        assert_exits_with_status_zero(self, child)

    def test_failing_terminal_ends_the_wait(self):
        # Each failure as only a broken terminal gives it; the wait ends at
        # once, without a key, and the terminal keeps or gets back its mode.
        for call, sig in (
            ("tcgetattr:1", None),
            # The mode for reading what still arrives as the wait begins,
            # then raw mode.
            ("tcsetattr:1", None),
            ("tcsetattr:2", None),
            ("pselect:1", None),
            # Raw mode again after a stop (orphaned, so the program is
            # continued at once), once the stop's handler has put the mode
            # back.
            ("tcsetattr:4", signal.SIGTSTP),
        ):
            with self.subTest(call=call):
                child = spawn(
                    program(),
                    env={
                        "PATH": os.environ["PATH"],
                        "LD_PRELOAD": FAILING_TERMINAL_CALLS,
                        "FAIL_CALL": call,
                    },
                )
                expect_prompt(child)
                mode_before = termios.tcgetattr(child.child_fd)
                child.send(b"1\r")
                expect_closing(child)
                if sig:
                    wait_for_raw_mode(child)
                    child.kill(sig)
                expect_end(child)
                child.wait()
                self.assertEqual(child.exitstatus, 0)
                self.assertEqual(termios.tcgetattr(child.child_fd), mode_before)


class JobControl(unittest.TestCase):
    """primi as a job of an interactive shell, stopped and continued.

    bash restores its own mode whenever a job stops; dash sets no mode at
    all, so under dash the mode while stopped is the one the program left."""

    SHELLS = {
        "bash": ("bash", "--norc", "--noediting", "-i"),
        "dash": ("dash", "-i"),
    }
    SHELL_PROMPT = b"shell> "

    @classmethod
    def setUpClass(cls):
        # The shells' home and history: an interactive shell keeps its
        # history in a file of the home, found from the user's passwd entry
        # where there is no HOME, and a test must leave the user's own alone.
        # The lines that would show it name this build's program.
        cls.home = tempfile.mkdtemp()
        cls.addClassCleanup(shutil.rmtree, cls.home)
        # Without a home of the user's there is no history of theirs to
        # keep: the shells get one of their own all the same.
        cls.user_home = user_home()
        if cls.user_home:
            cls.program_in_user_history = lines_in_user_history(cls.user_home, program().encode())
            cls.addClassCleanup(cls.assert_user_history_untouched)

    @classmethod
    def assert_user_history_untouched(cls):
        added = (
            lines_in_user_history(cls.user_home, program().encode()) - cls.program_in_user_history
        )
        if added > 0:
            raise AssertionError(
                "a shell wrote %d lines naming %s into the history in the user's home"
                % (added, program())
            )

    def start_in_shell(self, shell, settings=b""):
        """Runs primi as a job of shell, with settings of the environment
        for it alone, and returns once it waits for its key."""
        environment = {
            "PATH": os.environ["PATH"],
            "PS1": self.SHELL_PROMPT.decode(),
            "HOME": self.home,
            "HISTFILE": os.path.join(self.home, "history"),
        }
        if not shutil.which(self.SHELLS[shell][0]):
            skip_for_want_of(self, "needs %s (apt-get install %s)" % (shell, shell))
        self.shell = spawn(*self.SHELLS[shell], env=environment)
        self.addCleanup(self.shell.terminate, force=True)
        expect_among(self.shell, self.SHELL_PROMPT)
        self.mode_at_the_shell = termios.tcgetattr(self.shell.child_fd)
        command = settings + program().encode()
        self.shell.send(command + b"\r")
        # The terminal echoes the command line before primi writes.
        expect_prompt(self.shell, command + b"\r\n")
        self.shell.send(b"1\r")
        expect_closing(self.shell)
        wait_for_raw_mode(self.shell)
        self.pid = child_process_of(self.shell.pid)

    def command(self, line):
        """Runs a line in the shell and returns what it wrote before its next prompt."""
        self.shell.send(line + b"\r")
        expect_among(self.shell, self.SHELL_PROMPT)
        return self.shell.before

    def job_unless_running(self):
        """What the shell says of the job, once that is not Running."""
        jobs = self.command(b"jobs -l")
        return None if b"Running" in jobs else jobs

    def stop(self, sig):
        os.kill(self.pid, sig)
        expect_among(self.shell, self.SHELL_PROMPT)
        self.assertEqual(process_state(self.pid), "T")

    def continue_in_the_foreground(self):
        self.shell.send(b"fg\r")
        expect_among(self.shell, program().encode() + b"\r\n")
        wait_for_raw_mode(self.shell)

    def press_key_and_check_the_end(self):
        self.shell.send(b"q")
        expect_among(self.shell, self.SHELL_PROMPT)
        self.assertEqual(self.shell.before, b"", "the key was echoed")
        self.assertEqual(termios.tcgetattr(self.shell.child_fd), self.mode_at_the_shell)
        self.assertIn(b"status 0", self.command(b'echo "status $?"'))

    def test_stopped_by_each_stop_signal_and_continued(self):
        for shell in self.SHELLS:
            with self.subTest(shell=shell):
                self.start_in_shell(shell)
                for sig in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGTSTP):
                    self.stop(sig)
                    self.assertEqual(
                        termios.tcgetattr(self.shell.child_fd), self.mode_at_the_shell, sig.name
                    )
                    self.continue_in_the_foreground()
                self.press_key_and_check_the_end()

    def test_stopped_again_while_taking_raw_mode_back(self):
        # After the first continue, taking raw mode back is made to last a
        # second, and the second stop lands in it: the wait must take raw
        # mode once more after the next continue, not wait in the shell's.
        slow = b"LD_PRELOAD=%s SLOW_CALL=tcsetattr:4 " % FAILING_TERMINAL_CALLS.encode()
        for shell in self.SHELLS:
            with self.subTest(shell=shell):
                self.start_in_shell(shell, slow)
                self.stop(signal.SIGTSTP)
                self.continue_in_the_foreground()
                self.stop(signal.SIGTSTP)
                self.continue_in_the_foreground()
                self.press_key_and_check_the_end()

    def test_stopped_by_sigstop(self):
        # SIGSTOP cannot be caught, so only a shell that restores its mode
        # has it while the job is stopped; after fg the wait is raw again.
        self.start_in_shell("bash")
        self.stop(signal.SIGSTOP)
        self.assertEqual(termios.tcgetattr(self.shell.child_fd), self.mode_at_the_shell)
        self.continue_in_the_foreground()
        self.press_key_and_check_the_end()

    def test_continued_in_the_background_stops_again(self):
        for shell in self.SHELLS:
            with self.subTest(shell=shell):
                self.start_in_shell(shell)
                self.stop(signal.SIGTSTP)
                # A mode of the shell's own that the program must not undo
                # from the background.
                self.command(b"stty -echoctl")
                mode_of_the_shell = termios.tcgetattr(self.shell.child_fd)
                self.command(b"bg")
                # Any stop or end, then which one: a stop for reading the
                # terminal, or an end, fails at once and says so.
                jobs = wait_until(
                    "the job stopping or ending in the background", self.job_unless_running
                )
                self.assertIn(b"Stopped (tty output)", jobs)
                self.assertEqual(process_state(self.pid), "T")
                self.assertEqual(termios.tcgetattr(self.shell.child_fd), mode_of_the_shell)
                self.command(b"stty echoctl")
                self.continue_in_the_foreground()
                self.press_key_and_check_the_end()


if __name__ == "__main__":
    unittest.main()
