"""The pseudo-terminal's driver, and the pseudo-terminal's transport that
its tier's own tests share: primi spawned in a new pseudo-terminal with
pexpect, waits for what it writes that fail as soon as the text can no
longer come, the terminal's mode, and writes of a paste's pieces."""

import os
import resource
import select
import shutil
import signal
import tempfile
import termios
import time

import pexpect

from support.dialogue import CLOSING, PROMPT, text_differs
from support.running import (
    TIMEOUT,
    bytes_unread,
    children_of,
    in_raw_mode,
    in_the_key_wait,
    program,
    recorded_line,
    wait_until,
)
from drivers import NEXT_LINE, Ended

# The shell that runs primi and records what its run did.
RECORD_RUNS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record_runs.sh")


def no_core_dumps():
    # Faults and SIGQUIT end the program with a core file; the test only
    # needs the exit. Python starts with SIGXFSZ ignored, and its children
    # would inherit that.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)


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


def child_process_of(parent):
    """The one process whose parent is parent."""
    children = children_of(parent)
    if len(children) != 1:
        raise AssertionError("process %d has children %r" % (parent, children))
    return children[0]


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


class PseudoTerminal:
    """The pseudo-terminal's driver: a shell (record_runs.sh) runs primi,
    then reads one line from the same terminal, so anything a key left
    behind shows up in that line, and so does the key itself if the wait
    had ended before it."""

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
        # A folder a start: a test may start primi many times.
        self.run_folder = tempfile.mkdtemp(dir=self.folder)
        self.child = spawn(
            "sh",
            RECORD_RUNS,
            self.run_folder,
            program(),
            "1",
            preload,
            redirect,
            env=dict(environment or {}, PATH=os.environ["PATH"]),
        )
        expect_prompt(self.child)
        self.child.send(reply)
        write_pieces(self.child, pasted)
        # The terminal echoes what was pasted before the wait began, and may
        # show some of that echo only after the closing message.
        self.echo_of_the_paste = (
            b"".join(piece for _, piece in pasted).replace(b"\r", b"\r\n").replace(b"\x1b", b"^[")
        )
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

    def recorded(self, name):
        """What the shell recorded of primi's run, once it has, failing at
        once should the shell end first."""
        return recorded_line(
            os.path.join(self.run_folder, "0." + name),
            "the shell recording primi's %s" % name,
            lambda: not self.child.isalive(),
        )

    def end(self):
        child = self.child
        status = int(self.recorded("status"))
        # Whatever the terminal showed once primi's wait began, the mode
        # back: the key, or what came after it, echoed.
        shown = b""
        while data := read_some(child, 0):
            shown += data
        self.assertIn(
            shown,
            self.echo_of_the_paste,
            "the key, or what came after it, was echoed once the mode came back",
        )
        mode_restored = self.recorded("mode_after") == self.recorded("mode_before")
        child.send(NEXT_LINE.encode() + b"\r")
        next_line = self.recorded("rest")
        expect_end(child)
        return Ended(status, mode_restored, next_line)
