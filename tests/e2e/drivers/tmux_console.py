"""The driver of wine's console drawn in a tmux pane and read back as text:
console_driver, as the console's shell, starts primi.exe in it, and the
pane's terminal carries the keys as bytes."""

import os
import shlex
import shutil
import subprocess
import tempfile

from support.running import TIMEOUT, program, wait_until, windows_path, wine
from drivers.console_screen import ConsoleScreen
from wine_console import TRACE


def in_raw_mode(terminal):
    """Whether a terminal, by its path, has left line input."""
    # Only here: the module runs on Windows itself too, without the tmux tier.
    import termios

    fd = os.open(terminal, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return not termios.tcgetattr(fd)[3] & termios.ICANON
    finally:
        os.close(fd)


# Keys that the pane's terminal turns into a signal to every process of the
# pane, wine's too, never handing them to wine as keys. The console window
# tier, test_windows_keyboard, presses them as keys.
TERMINAL_KEYS = {
    "ctrl_c": "the terminal's SIGINT to every process of the pane",
    "ctrl_z": "the terminal's SIGTSTP to every process of the pane",
    "ctrl_backslash": "the terminal's SIGQUIT to every process of the pane",
}


class TmuxConsole(ConsoleScreen):
    """Runs in wine's console, drawn in a tmux pane and read back as text.

    Beside primi.exe runs a program that, once the wait is ready, writes
    input records that are not key presses into the console (a focus
    change, a mouse move, a window size, a menu command, a key's release),
    and makes a file once the wait has read them all: then the wait is
    known to be reading, and a key pressed from then on must end it. So
    every case here also shows that those records do not end the wait."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        cls.socket = os.path.join(cls.folder, "tmux")
        cls.records_read = os.path.join(cls.folder, "records_read")
        cls.sessions = 0
        # One server for the class. It stays up between sessions, and keeps
        # a pane whose program has ended, so that its last screen can be read.
        cls.tmux("-f", os.devnull, "start-server", ";", "set-option", "-s", "exit-empty", "off")
        cls.addClassCleanup(cls.end_the_server)
        cls.tmux("set-option", "-g", "remain-on-exit", "on")

    @classmethod
    def run_tmux(cls, *args):
        return subprocess.run(
            ["tmux", "-S", cls.socket, *args], capture_output=True, timeout=TIMEOUT, check=False
        )

    @classmethod
    def tmux(cls, *args):
        done = cls.run_tmux(*args)
        if done.returncode != 0:
            raise AssertionError(
                "tmux %s failed: %s" % (shlex.join(args), done.stderr.decode().strip())
            )
        return done.stdout.decode()

    @classmethod
    def answers(cls, *args):
        """Whether a tmux command succeeds, as has-session does for a living
        session and any command for a living server."""
        return cls.run_tmux(*args).returncode == 0

    @classmethod
    def end_the_server(cls):
        cls.tmux("kill-server")
        wait_until("the end of the tmux server", lambda: not cls.answers("show-options", "-s"))

    def setUp(self):
        self.session = None
        self.addCleanup(self.end_the_session)

    def end_the_session(self):
        """Ends the session of the last start, if any, and waits until it is
        gone, so that the next start meets nothing of it."""
        if self.session is None:
            return
        self.tmux("kill-session", "-t", self.session)
        wait_until(
            "the end of tmux session %s" % self.session,
            lambda: not self.answers("has-session", "-t", self.session),
        )
        self.session = None

    CANNOT = dict(
        TERMINAL_KEYS,
        **{
            "silent keys": "a terminal sends no bytes for them; test_windows_keyboard presses them",
            "records": "wine's console makes the records of what the pane's terminal writes;"
            " test_host_records writes the records of Windows' own host",
        },
    )

    def launch(self, reply):
        """Starts primi.exe in a new session, waits for its prompt and types
        the reply's bytes."""
        # The session of an earlier start in the same test, and its files.
        self.end_the_session()
        self.forget_the_last_start()
        shell = [*wine(), os.environ["CONSOLE_DRIVER"], "shell", windows_path(program())]
        shell += [windows_path(self.records_read)]
        type(self).sessions += 1
        self.session = "primi%d" % type(self).sessions
        # wine's console host draws on the pane and traces on standard error.
        self.traced = os.path.join(self.folder, "%s.trace" % self.session)
        command = "WINEDEBUG=%s %s 2>%s" % (TRACE, shlex.join(shell), shlex.quote(self.traced))
        self.tmux("new-session", "-d", "-x", "80", "-y", "24", "-s", self.session, command)
        self.wait_until("the prompt", lambda: self.prompt_shown() or self.pane_status())
        if not self.prompt_shown():
            self.fail(
                "the pane's program ended with status %s before the prompt; the screen: %r"
                % (self.pane_status(), self.screen())
            )
        # Wine's console takes the pane's terminal out of line input once it
        # reads: a reply sent before that would meet the terminal's own line
        # editing, and its Enter would reach the console as Ctrl+J.
        terminal = self.tmux("display-message", "-p", "-t", self.session, "#{pane_tty}").strip()
        self.wait_until("the pane's terminal leaving line input", lambda: in_raw_mode(terminal))
        self.type(reply)

    def pane_status(self):
        """The status of the pane's program once it has ended, else None."""
        dead, _, status = self.tmux(
            "display-message", "-p", "-t", self.session, "#{pane_dead} #{pane_dead_status}"
        ).partition(" ")
        return status.strip() if dead == "1" else None

    def screen(self):
        lines = self.tmux("capture-pane", "-p", "-t", self.session).split("\n")
        while lines and not lines[-1].strip():
            lines.pop()
        return [line.rstrip() for line in lines]

    def type_line(self, text):
        # -l: as letters, never as a key that tmux names so ("end" is End).
        self.tmux("send-keys", "-t", self.session, "-l", text)
        self.tmux("send-keys", "-t", self.session, "Enter")

    def trace(self):
        with open(self.traced, errors="replace") as trace:
            return trace.read()

    # The most bytes that send-keys takes in one command of tmux's, which
    # holds some 16 KB of their hexadecimal.
    SEND_KEYS_BYTES = 2048

    def type(self, data):
        if len(data) <= self.SEND_KEYS_BYTES:
            self.tmux("send-keys", "-t", self.session, "-H", *("%02x" % byte for byte in data))
            return
        # More in one write, as a terminal writes a paste: through a buffer
        # of tmux's, as it is (-r), for the pane at once. Pieces of
        # send-keys would come as far apart as a busy machine starts tmux.
        pasted = os.path.join(self.folder, "pasted")
        with open(pasted, "wb") as file:
            file.write(data)
        self.tmux("load-buffer", "-b", "pasted", pasted)
        self.tmux("paste-buffer", "-d", "-r", "-b", "pasted", "-t", self.session)
