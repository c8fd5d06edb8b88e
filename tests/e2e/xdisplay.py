"""An X server in memory for the tests that press real keys: Xvfb, keys
pressed with xdotool as a person presses them, and a screenshot of the
screen when a test fails."""

import contextlib
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import unittest

from support.running import TIMEOUT, recorded_line, wait_until
from keys import KEYS, SILENT_KEYS

# xdotool's own names for the modifiers in a combination such as ctrl+c,
# which X's keysyms call otherwise.
XDOTOOL_MODIFIERS = {"ctrl", "alt", "shift", "super", "meta"}
# The letters beyond ASCII that the keyboard tiers type, by their keysyms.
ITALIAN_LETTERS = ["egrave", "ograve", "agrave", "ugrave", "igrave"]


def keysyms_of(key):
    """The keysyms of a key as xdotool takes it: keys by spaces, each a
    combination such as ctrl+c, whose modifiers xdotool names itself."""
    return [
        part
        for combination in key.split()
        for part in combination.split("+")
        if part not in XDOTOOL_MODIFIERS
    ]


def pressed_keysyms():
    """Every keysym that the keyboard tiers press."""
    keys = [key.xdotool for key in KEYS + SILENT_KEYS] + ITALIAN_LETTERS
    return {keysym for key in keys for keysym in keysyms_of(key)}


def check_key_names():
    """Fails, naming each row, where tests/cases/keys.txt names a key that X
    has no keysym for: xdotool would press nothing, and the test would wait
    for a key that never came."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    rows = [(key.name, key.xdotool) for key in KEYS + SILENT_KEYS]
    unknown = [
        "%s (%s)" % (name, keysym)
        for name, key in rows
        for keysym in keysyms_of(key)
        if x11.XStringToKeysym(keysym.encode()) == 0
    ]
    if unknown:
        raise AssertionError(
            "tests/cases/keys.txt names keys that X has no keysym for: " + ", ".join(unknown)
        )


class Display:
    def __init__(self):
        read_end, write_end = os.pipe()
        # -displayfd: the server takes a free display number and says which.
        # -noreset: the keymap below stays when its last client has gone,
        # as every short one (xmodmap, xdotool) goes before the program
        # under test connects.
        self.server = subprocess.Popen(
            [
                "Xvfb",
                "-displayfd",
                str(write_end),
                "-screen",
                "0",
                "1024x768x24",
                "-nolisten",
                "tcp",
                "-noreset",
            ],
            pass_fds=[write_end],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.environment = dict(os.environ, DISPLAY=":" + number)
        self.bind_missing_keysyms()

    def client(self, *command, stdin=None):
        """Runs an X client on this display, and gives what it printed."""
        return subprocess.run(
            command,
            env=self.environment,
            input=stdin,
            capture_output=True,
            text=True,
            timeout=TIMEOUT,
            check=True,
        ).stdout

    def bind_missing_keysyms(self):
        """Gives each keysym that the tiers press and the keymap lacks a
        spare keycode of its own, before any program reads the keymap.
        xdotool would bind such a keysym for the moment of its key only, and
        a program that reads the key once it is unbound again (wine's
        console now and then does) sees a key without its character, which
        is how a dead key comes."""
        bound, spare = set(), []
        for line in self.client("xmodmap", "-pke").splitlines():
            keycode, _, keysyms = line.partition("=")
            number = keycode.split()[1]
            if keysyms.split():
                bound.update(keysyms.split())
            elif int(number) > 8:  # 8 is no key in evdev's numbering
                spare.append(number)
        missing = sorted(pressed_keysyms() - bound)
        if len(missing) > len(spare):
            raise AssertionError(
                "Xvfb's keymap has %d spare keycodes for %d keysyms: %s"
                % (len(spare), len(missing), ", ".join(missing))
            )
        # The lowest first: a key on a high keycode (197 and up here) comes
        # from wine's console with neither its character nor a key code.
        pairs = zip(spare, missing)
        self.client("xmodmap", "-", stdin="".join("keycode %s = %s\n" % pair for pair in pairs))

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=TIMEOUT)

    def xdotool(self, *args):
        return self.client("xdotool", *args)

    def focus_window_of(self, process, printed):
        """Finds the visible window of a program that process started, once
        there is one, and gives it the keyboard; fails at once, with what
        the program printed (the file printed holds it), should it end
        before its window shows."""

        def shown():
            if process.poll() is not None:
                with open(printed, errors="replace") as output:
                    said = output.read().strip() or "nothing"
                raise AssertionError(
                    "%s ended with status %d before its window showed; it printed: %s"
                    % (process.args[0], process.returncode, said)
                )
            search = ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)]
            found = subprocess.run(
                search, env=self.environment, capture_output=True, text=True, timeout=TIMEOUT
            )
            return found.stdout.split()

        window = wait_until("the window of %s" % process.args[0], shown)[0]
        # Without a window manager nothing else gives the window the focus.
        self.xdotool("windowfocus", "--sync", window)
        return window

    def focus_window(self, *search):
        """Finds the visible window that xdotool's search terms name, once
        there is one, and gives it the keyboard."""
        window = self.xdotool("search", "--sync", "--onlyvisible", *search).split()[0]
        # Without a window manager nothing else gives the window the focus.
        self.xdotool("windowfocus", "--sync", window)
        return window

    def press(self, keys):
        """Presses and releases each key of a space-separated list in turn."""
        self.xdotool("key", "--delay", "30", *keys.split())

    def type(self, text, delay_ms=30):
        """Types text with delay_ms between keys. xdotool types a line end
        as Ctrl+J, which only a POSIX terminal takes for Return; a carriage
        return it types as Return."""
        self.xdotool("type", "--delay", str(delay_ms), text.replace("\n", "\r"))

    def screenshot(self, path):
        subprocess.run(
            ["import", "-window", "root", path],
            env=self.environment,
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )
        return path if os.path.exists(path) else "(no screenshot: imagemagick is missing)"


class KeyboardTest(unittest.TestCase):
    """A test case with an X server of its own for all its tests, and a
    folder where a driver script that runs the program again and again
    leaves what each run did, in files named RUN.WHAT."""

    # Class cleanups run even when a setUpClass fails half way.
    @classmethod
    def setUpClass(cls):
        check_key_names()
        cls.display = Display()
        cls.addClassCleanup(cls.display.close)
        cls.folder = tempfile.mkdtemp()
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        cls.runs = 0

    def next_run(self):
        type(self).runs += 1
        return self.runs - 1

    def file(self, run, name):
        return os.path.join(self.folder, "%d.%s" % (run, name))

    def read(self, run, name):
        """What the driver wrote into a file, once it has written the whole
        line, without its line end."""
        return recorded_line(self.file(run, name), "run %d's %s" % (run, name))

    # Set by the first failure: the program may still be waiting, and what
    # comes after it would fail for that alone.
    failed = False

    def setUp(self):
        if KeyboardTest.failed:
            self.skipTest("an earlier test left the program in an unknown state")

    @contextlib.contextmanager
    def screenshot_on_failure(self, name):
        try:
            yield
        except AssertionError as failure:
            KeyboardTest.failed = True
            folder = os.environ.get("SCREENSHOTS", ".")
            os.makedirs(folder, exist_ok=True)
            path = self.display.screenshot(os.path.join(folder, "%s.png" % name))
            raise AssertionError("%s; the screen: %s" % (failure, path)) from failure
