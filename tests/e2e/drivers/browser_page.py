"""The driver of primi's web page in a browser: the page's folder served on
loopback under /primi/, as GitHub Pages serves it, and the browser that
BROWSER names (BROWSERS, below) driven by browser/driver.mjs, a Node
program: Chromium over DevTools and Firefox over WebDriver BiDi, with
puppeteer-core, and WebKitGTK's MiniBrowser over W3C WebDriver, on an X
server in memory (browser/webdriver.mjs). A key is the events of a real
key's press; a paste, the paste events that the browser hands the page,
each after its pause, timed in the page. The page shows its console's
state on <main> (web/page.js), once the terminal has drawn all that came
before it: that is the state every wait here waits for; and the bytes
that its console was handed, by which every input is proven delivered."""

import contextlib
import functools
import http.server
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import threading

from support.dialogue import PROMPT, assert_dialogue_shown, text_differs
from support.running import TIMEOUT
from drivers import Ended, NEXT_LINE
from xdisplay import Display

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser", "driver.mjs")
# Where the page is on the server: a folder, not the server's top, so that
# any address outside it shows.
FOLDER = "/primi/"
# The console's mode as it was before the program's key wait (web/console.js).
LINE_MODE = "0"


class PageFolder(http.server.SimpleHTTPRequestHandler):
    """Serves the page's folder under FOLDER, and nothing else, as a server
    that knows no type for WebAssembly does (an older nginx or Apache):
    the page must not need one."""

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/octet-stream",
    }

    def translate_path(self, path):
        if not path.startswith(FOLDER):
            return os.path.join(self.directory, "not-in-the-folder")
        return super().translate_path("/" + path[len(FOLDER) :])

    def log_message(self, *args):
        pass


def serve(folder):
    """A server of folder on a free port of loopback, in a thread; returns
    it, with its page's address."""
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(PageFolder, directory=folder)
    )
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d%s" % (server.server_port, FOLDER)


# The browsers that the tier runs the page in, each the ctest test
# e2e_browser_NAME (tests/e2e/CMakeLists.txt finds its program), with what
# its automation cannot do: a key of keys.txt, a case's name or a need of
# a case or of the page's own tests (driver_cases.NEEDS), with the reason.
# A new browser is a row here, one in CMakeLists.txt, and its launch in
# driver.mjs.
# WebDriver's keys, BiDi's and the W3C protocol's alike, leave out these.
NO_WEBDRIVER_KEY = {
    name: "WebDriver has no key for %s" % keys
    for names, keys in (
        (["menu"], "Menu"),
        (["f13", "f24"], "F13 to F24"),
        (["caps_lock", "num_lock", "scroll_lock"], "the lock keys"),
        (["volume_up", "media_play"], "the media keys"),
        (["print_screen"], "Print Screen"),
    )
    for name in names
}
BROWSERS = {
    "chromium": {},
    "firefox": {
        "composition": "WebDriver BiDi has no text composition",
        "phone": "WebDriver BiDi cannot give Firefox a phone's touch screen",
        "clipboard": "WebDriver BiDi cannot grant a page Firefox's clipboard to read",
        **NO_WEBDRIVER_KEY,
    },
    "webkit": {
        "composition": "W3C WebDriver has no text composition",
        "phone": "W3C WebDriver cannot give WebKitGTK a phone's touch screen",
        "offline": "W3C WebDriver cannot cut a page off the network",
        "clipboard": "W3C WebDriver cannot grant a page WebKit's clipboard to read",
        "numpad_5": "WebKitGTK types the keypad's 5 without Num Lock (Clear) as a vertical tab",
        **NO_WEBDRIVER_KEY,
    },
}


def start_driver(home, browser, program, display):
    """The driver's Node program, with the browser named and its program,
    on the X display given, if any. Its home is the folder home, where the
    browser keeps what it writes beside the profile that puppeteer gives it
    (Chromium's crash reports' folder): never the user's."""
    environment = dict(
        display.environment if display else os.environ,
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
    )
    return subprocess.Popen(
        [os.environ.get("NODE", "node"), DRIVER, browser, program],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
        cwd=os.path.dirname(DRIVER),
        env=environment,
    )


@contextlib.contextmanager
def page_in_browser(folder, browser, program):
    """The page's folder served, and the driver of the browser named, whose
    program is program, with a home of its own, for as long as the block
    runs: yields the driver's process and the page's address."""
    server, address = serve(folder)
    home = tempfile.mkdtemp()
    # WebKitGTK's MiniBrowser has no headless mode: an X server in memory.
    display = Display() if browser == "webkit" else None
    driver = start_driver(home, browser, program, display)
    try:
        yield driver, address
    finally:
        driver.stdin.close()
        driver.wait(timeout=TIMEOUT)
        driver.stdout.close()
        if display:
            display.close()
        server.shutdown()
        server.server_close()
        shutil.rmtree(home)


def delivered(sent, /, **command):
    """A command that sends the text sent, with the bytes that the page's
    console must then have been handed (xterm.js hands a line end on as one
    carriage return) and how long the driver waits for them."""
    made = re.sub(r"\r?\n", "\r", sent).encode()
    return dict(command, bytes=len(made), timeout=TIMEOUT * 1000)


def virtual_key(record):
    """The virtual-key code of a key's record, +VK/CHARACTER@STATE."""
    return int(record[1:].split("/")[0].split("@")[0], 16)


class BrowserPage:
    """Runs primi in its web page, in the headless browser that BROWSER
    names, with its program in BROWSER_PROGRAM."""

    CANNOT = {
        "records": "the browser gives the page key events, never Windows' console records",
    }
    # Keys whose events xterm.js turns into no bytes: it knows the function
    # keys up to F12, and with Ctrl only the letters and a few other keys.
    SENDS_NOTHING = {
        "numpad_5": "xterm.js sends nothing for the keypad's 5 without Num Lock (Clear)",
        "menu": "xterm.js sends nothing for the Menu key",
        "f13": "xterm.js sends nothing for F13 to F24",
        "f24": "xterm.js sends nothing for F13 to F24",
        "ctrl_2": "xterm.js sends nothing for Ctrl+2 (Ctrl+Space sends NUL)",
        "ctrl_1": "xterm.js sends nothing for Ctrl+1",
        "ctrl_semicolon": "xterm.js sends nothing for Ctrl+;",
        "ctrl_v": "the page pastes on Ctrl+V, as Windows Terminal does, here an empty clipboard",
    }

    @classmethod
    def setUpClass(cls):
        cls.CANNOT = {**BrowserPage.CANNOT, **BROWSERS[os.environ["BROWSER"]]}
        cls.driver, cls.address = cls.enterClassContext(
            page_in_browser(
                os.environ["PAGE"], os.environ["BROWSER"], os.environ["BROWSER_PROGRAM"]
            )
        )

    def needs(self, *needs):
        """Skips the test where the browser's automation cannot do one of
        the page's own tests' needs."""
        for need in needs:
            if need in self.CANNOT:
                self.skipTest(self.CANNOT[need])

    @classmethod
    def ask(cls, command, **args):
        """Has the driver do a command, and returns its answer."""
        cls.driver.stdin.write(json.dumps({"do": command, **args}) + "\n")
        cls.driver.stdin.flush()
        # The driver's own waits end at TIMEOUT, so that it answers first.
        ready, _, _ = select.select([cls.driver.stdout], [], [], 2 * TIMEOUT)
        line = cls.driver.stdout.readline() if ready else ""
        if not line:
            raise AssertionError(
                "the browser's driver gave no answer to %s within %d s (status %s)"
                % (command, 2 * TIMEOUT, cls.driver.poll())
            )
        answer = json.loads(line)
        if "error" in answer:
            raise AssertionError(
                "the browser's driver, %s %s: %s" % (command, args, answer["error"])
            )
        return answer["ok"]

    def open(self, phone=False):
        """Loads the page afresh, and waits for primi's prompt."""
        self.ask("open", url=self.address, phone=phone)
        self.wait_for("reading")
        # The screen's lines end with their last character: the prompt's
        # closing spaces show once the reply is typed after them. On a
        # phone's narrow screen the prompt takes more than one line.
        shown = self.text_of(self.look())
        prompt = PROMPT.decode().rstrip()
        if shown != prompt:
            raise text_differs("the prompt never came", prompt, shown)

    def fetched(self):
        """Every address that the page has fetched since it was opened; not
        the blob: address of its worker, made in memory from the source
        that it fetched once, nor the data: address of its icon, which names
        none (Firefox reports both as requests)."""
        return [
            address
            for address in self.ask("requests")
            if not address.startswith(("blob:", "data:"))
        ]

    def look(self):
        """The page's state, as <main> shows it, and its screen."""
        return self.ask("look")

    def wait_for(self, state, instead="ended"):
        """Waits until the page shows state, and fails at once where it shows
        the state instead."""
        self.ask("wait", states=[state, instead], timeout=TIMEOUT * 1000)
        seen = self.look()
        if seen["state"] != state:
            self.fail(
                "expected the page to show %s; it shows %s (status %s), the screen: %r"
                % (state, seen["state"], seen.get("status"), self.screen_of(seen))
            )
        return seen

    @staticmethod
    def text_of(seen):
        """The screen's text, its rows taken as the terminal's whole width,
        as one: a line longer than the width goes on in the next row."""
        return "".join(row.ljust(int(seen["columns"])) for row in seen["screen"]).rstrip()

    @staticmethod
    def screen_of(seen):
        lines = list(seen["screen"])
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def type(self, data):
        self.type_text(data.decode())

    def type_text(self, text, then=()):
        """Types text as a keyboard does, then presses the keys then names
        at once, and proves that all of it arrived."""
        sent = text + "".join(self.sent_by(key) for key in then)
        keys = [[key.browser, virtual_key(key.record)] for key in then]
        self.ask("type", **delivered(sent, text=text, keys=keys))

    def sent_by(self, key):
        """What the page's terminal sends for a key of keys.txt."""
        sends = key.kind == "key" and key.name not in self.SENDS_NOTHING
        return key.xterm_bytes.decode() if sends else ""

    def compose(self, text, commit=True):
        """Types text as an on-screen keyboard does, and proves that it
        arrived once committed, and that nothing did before."""
        self.ask("compose", **delivered(text if commit else "", text=text, commit=commit))

    def start(self, reply, pasted=()):
        self.open()
        typed_ahead = reply.rstrip(b"\r").count(b"\r") > 0
        if pasted:
            # At once after the reply, so that the paste still arrives as
            # the wait begins, however slow the driver's round trips.
            self.write(pasted, typed=reply.decode())
        elif typed_ahead:
            # What follows the reply's line must be in the console before
            # primi reads that line: typed a key at a time, on a busy
            # machine it may come once the short listing has ended and the
            # wait has begun, and be its key. One paste hands the console
            # the same bytes at once, into the same line input.
            self.write([(0, reply)])
        else:
            self.type(reply)
        seen = self.wait_for("key-wait")
        # The echo of a paste into the prompt, or of keys typed ahead of the
        # listing, may come amid primi's output or after the closing
        # message, as on a terminal, and move it off the screen: every other
        # start checks it, and open() the prompt.
        if not pasted and not typed_ahead:
            screen = "\n".join(self.screen_of(seen))
            assert_dialogue_shown(screen)

    def press(self, key, sent=None):
        """Presses a key of keys.txt, and proves that the page's console got
        what its terminal sends for it, or sent where the page takes the key
        (Enter on a button, Ctrl+V's paste)."""
        sent = self.sent_by(key) if sent is None else sent
        self.ask("press", **delivered(sent, key=key.browser, keyCode=virtual_key(key.record)))

    def write(self, writes, typed=""):
        if writes:
            pieces = [[pause, piece.decode()] for pause, piece in writes]
            text = typed + "".join(piece for _, piece in pieces)
            self.ask("paste", **delivered(text, typed=typed, pieces=pieces))

    def assert_still_waiting(self):
        seen = self.look()
        if seen["state"] != "key-wait":
            self.fail(
                "the key wait ended: the page shows %s (status %s), the screen: %r"
                % (seen["state"], seen.get("status"), self.screen_of(seen))
            )

    def end(self):
        # A wait that a key has ended is running, at once: one still in the
        # key wait after the key's events will never end by itself.
        seen = self.wait_for("ended", instead="key-wait")
        status = int(seen["status"])
        mode_restored = seen["mode"] == LINE_MODE
        # The console's next reader is the next run, which "Ricomincia"
        # starts: its prompt's line shows what it was given before its reply.
        self.ask("tap", selector="#ricomincia")
        self.wait_for("reading")
        self.type(NEXT_LINE.encode() + b"\r")
        seen = self.wait_for("key-wait")
        # The text after the prompt, to the end of the row it is on.
        columns = int(seen["columns"])
        text = self.text_of(seen)
        after = len(PROMPT) if text.startswith(PROMPT.decode()) else 0
        next_line = text[after : (after // columns + 1) * columns].rstrip()
        return Ended(status, mode_restored, next_line)

    def screen(self):
        return self.screen_of(self.look())
