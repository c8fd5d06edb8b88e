"""primi in a real pseudo-terminal: the screen, the key wait and the terminal's mode."""

import os
import pwd
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

import pexpect

from support.dialogue import CLOSING, PROMPT, assert_program_texts, listing, text_differs
from support.running import (
    TIMEOUT,
    bytes_unread,
    children_of,
    in_raw_mode,
    in_the_key_wait,
    program,
    skip_for_want_of,
    wait_until,
)
from support.settings import take_build_settings
from driver import ENDED_WELL, LETTER, NEXT_LINE, DriverCases, Ended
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


def no_core_dumps():
    # Faults and SIGQUIT end the program with a core file; the test only
    # needs the exit. Python starts with SIGXFSZ ignored, and its children
    # would inherit that.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)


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


def spawn(command, *args, preexec_fn=no_core_dumps, env=None):
    child = pexpect.spawn(
        command,
        list(args),
        timeout=TIMEOUT,
        env=env or {"PATH": os.environ["PATH"]},
        preexec_fn=preexec_fn,
    )
    # pexpect sleeps 50 ms before each write, for programs that turn echo
    # off only after their prompt, and 100 ms when it closes the terminal,
    # for a program to end by itself. The tier waits for those states it
    # can see instead (the mode, the end of the output), and the sleeps
    # took most of its time.
    child.delaybeforesend = None
    child.ptyproc.delayafterclose = 0
    return child


def process_state(pid):
    """The state letter that ps shows, T for stopped."""
    return (
        subprocess.run(
            ["ps", "-o", "stat=", "-p", str(pid)], capture_output=True, check=True, timeout=TIMEOUT
        )
        .stdout.decode()
        .strip()[:1]
    )


def child_process_of(parent):
    """The one process whose parent is parent."""
    children = children_of(parent)
    if len(children) != 1:
        raise AssertionError("process %d has children %r" % (parent, children))
    return children[0]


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


def local_flags(child):
    return termios.tcgetattr(child.child_fd)[3]


def wait_for_raw_mode(child):
    """Returns once the program has switched the terminal for the key wait."""
    wait_until(
        "the terminal leaving line input", lambda: not local_flags(child) & termios.ICANON, TIMEOUT
    )


def read_some(child, timeout):
    """What the terminal has for reading within timeout, b"" for nothing,
    or None once primi's side of it has closed."""
    try:
        return child.read_nonblocking(65536, timeout=timeout)
    except pexpect.TIMEOUT:
        return b""
    except pexpect.EOF:
        return None


def taken_buffer(child):
    """What pexpect has read but no expectation has taken yet."""
    pending = child.buffer
    child.buffer = b""
    return pending


def expect_next(child, text):
    """Waits until text is what comes next on the terminal, as pexpect's
    expect_exact would, but fails as soon as a byte that arrives differs
    from it, or the output ends, showing both from that byte."""
    arrived = taken_buffer(child)
    deadline = time.monotonic() + TIMEOUT
    while len(arrived) < len(text) or arrived[: len(text)] != text:
        if arrived[: len(text)] != text[: len(arrived)]:
            raise text_differs("another text arrived", text, arrived)
        if time.monotonic() > deadline:
            raise text_differs("the text never came", text, arrived)
        data = read_some(child, 0.1)
        if data is None:
            raise text_differs("primi's output ended", text, arrived)
        arrived += data
    child.before, child.after, child.buffer = b"", text, arrived[len(text) :]


def expect_among(child, text):
    """Waits until text arrives, after anything else, as pexpect's
    expect_exact would, and fails as soon as the output ends. The tier reads
    the terminal only this way, as expect_next and as expect_end do, never
    with pexpect's own expectations, which keep what they have read in state
    of their own besides buffer."""
    arrived = taken_buffer(child)
    deadline = time.monotonic() + TIMEOUT
    while text not in arrived:
        data = read_some(child, 0.1)
        if data is None:
            raise AssertionError(
                "%r did not come before the output ended, which ends with %r"
                % (text, arrived[-160:])
            )
        if time.monotonic() > deadline:
            raise AssertionError("%r never came; what came ends with %r" % (text, arrived[-160:]))
        arrived += data
    end = arrived.index(text) + len(text)
    child.before, child.after, child.buffer = arrived[: end - len(text)], text, arrived[end:]


def expect_end(child):
    """Waits for the end of the output; before is all that came until then."""
    arrived = taken_buffer(child)
    deadline = time.monotonic() + TIMEOUT
    while (data := read_some(child, 0.1)) is not None:
        if time.monotonic() > deadline:
            raise AssertionError("the output never ended; it ends with %r" % arrived[-160:])
        arrived += data
    child.before, child.after = arrived, b""


def expect_prompt(child, echo=b""):
    """Waits for the prompt, after the terminal's echo of what was typed, as
    expect_next does. Under emulation the host's loader may first write, in
    pieces, that it cannot preload the other machine's library into the
    emulator: there the prompt is looked for among the rest."""
    if os.environ.get("EMULATED"):
        expect_among(child, PROMPT)
    else:
        expect_next(child, echo + PROMPT)


def expect_closing(child):
    """Waits for the closing message, as pexpect's expect_exact would, but
    fails as soon as it can no longer come: when the output ends, or when
    the key wait has taken the terminal out of line input, as it does only
    after all the rest has been written, and nothing more is there."""
    arrived = taken_buffer(child)
    deadline = time.monotonic() + TIMEOUT
    while CLOSING not in arrived:
        waiting = not local_flags(child) & termios.ICANON
        data = read_some(child, 0 if waiting else 0.1)
        if data is None:
            reason = "did not come before primi's output ended"
        elif waiting and not data:
            reason = "did not come before the key wait began"
        elif time.monotonic() > deadline:
            reason = "never came"
        else:
            arrived += data
            continue
        last_line = arrived[arrived.rfind(b"\n") + 1 :]
        raise text_differs("the closing message %s" % reason, CLOSING, last_line)
    end = arrived.index(CLOSING) + len(CLOSING)
    child.before, child.after, child.buffer = arrived[: end - len(CLOSING)], CLOSING, arrived[end:]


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


def hang_up(child):
    """Closes the terminal's other side, as a terminal window that closes
    does; pexpect's own close would signal the program too."""
    child.ptyproc.fileobj.close()
    child.ptyproc.closed = child.closed = True


def send_key(child, key):
    """Sends a key's bytes, or its pieces one after the other."""
    if isinstance(key, tuple):
        first, rest = key
        child.send(first)
        time.sleep(0.02)
        child.send(rest)
    else:
        child.send(key)


def write_pieces(child, writes):
    """Writes each piece after its pause, whole: a piece that the terminal's
    full buffer holds back waits for primi to read, and fails once primi
    has stopped reading with part of it unwritten."""
    fd = child.child_fd
    os.set_blocking(fd, False)
    try:
        for pause, piece in writes:
            time.sleep(pause)
            deadline = time.monotonic() + TIMEOUT
            while piece:
                try:
                    piece = piece[os.write(fd, piece) :]
                except BlockingIOError:
                    if not select.select([], [fd], [], max(0, deadline - time.monotonic()))[1]:
                        raise AssertionError(
                            "the terminal took no more of the paste; %d bytes of a piece were"
                            " left to write" % len(piece)
                        ) from None
                except OSError as error:
                    raise AssertionError(
                        "the terminal closed with %d bytes of a piece left to write: %s"
                        % (len(piece), error)
                    ) from None
    finally:
        os.set_blocking(fd, True)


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


class KeyWait(DriverCases, unittest.TestCase):
    """The pseudo-terminal's driver: a shell runs primi, then reads one line
    from the same terminal, so anything a key left behind shows up in that
    line, and so does the key itself if the wait had ended before it."""

    CANNOT = {
        "screen": "the tier reads the terminal's bytes, not a screen:"
        " test_reply_ten_with_its_echo checks them byte for byte",
        "silent keys": "a terminal sends no bytes for them; the X11 tiers press them",
        "records": "a pseudo-terminal carries bytes, not Windows' input records",
    }

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def start(self, reply, pasted=(), preload="", redirect="", environment=None):
        """Starts primi under the shell, with a library preloaded, its input
        redirected and the environment's settings where asked, types the
        reply and what was pasted after it, and returns once the key wait
        has begun."""
        self.child = spawn(
            "sh",
            "-c",
            'LD_PRELOAD="$1" "$0" %s; echo "status $?"; IFS= read -r rest; echo "rest=[$rest]"'
            % redirect,
            program(),
            preload,
            env=dict(environment or {}, PATH=os.environ["PATH"]),
        )
        self.mode_before = termios.tcgetattr(self.child.child_fd)
        expect_prompt(self.child)
        self.child.send(reply)
        write_pieces(self.child, pasted)
        # The terminal echoes what was pasted before the wait began, and may
        # show some of that echo only after the closing message.
        self.echo_of_the_paste = b"".join(piece for _, piece in pasted)
        self.echo_of_the_paste = self.echo_of_the_paste.replace(b"\r", b"\r\n")
        self.echo_of_the_paste = self.echo_of_the_paste.replace(b"\x1b", b"^[")
        expect_closing(self.child)
        wait_for_raw_mode(self.child)

    def press(self, key):
        send_key(self.child, key.xterm_bytes)

    def write(self, writes):
        write_pieces(self.child, writes)

    def assert_still_waiting(self):
        # Not only raw: a wait that ended reads on until the input is quiet
        # before it gives the mode back, and would take a key pressed then.
        primi = child_process_of(self.child.pid)
        wait_until(
            "primi blocked in its wait with nothing left to read, or leaving raw mode",
            lambda: not in_raw_mode(primi) or bytes_unread(primi) == 0 and in_the_key_wait(primi),
        )
        self.assertTrue(in_raw_mode(primi), "the wait ended without a key")

    def end(self):
        child = self.child
        expect_among(child, b"status ")
        if child.before not in self.echo_of_the_paste:
            self.assertEqual(
                child.before,
                b"",
                "the key, or what came after it, was echoed once the mode came back",
            )
        mode_restored = termios.tcgetattr(child.child_fd) == self.mode_before
        expect_among(child, b"\r\n")
        status = int(child.before)
        child.send(NEXT_LINE.encode() + b"\r")
        expect_among(child, b"rest=[")
        expect_among(child, b"]\r\n")
        next_line = child.before.decode(errors="replace")
        expect_end(child)
        return Ended(status, mode_restored, next_line)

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
