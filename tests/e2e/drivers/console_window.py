"""wine's console window's driver: primi.exe run again and again by a batch
file in wine's console window under an X server (xdisplay.py), its keys
pressed as a person presses them: wine turns each X key event into the
key-down and key-up input records of a Windows console."""

import os
import subprocess
import sys

from support.running import TIMEOUT, program, wait_for_wine_to_end, wait_until, windows_path, wine
from drivers import NEXT_LINE, Ended
from support.dialogue import CLOSING, PROMPT, text_differs
from wine_console import READ_WAITING, RECORD_READ, RECORD_WRITTEN, TRACE, RAW_MODE_SET
from wine_console import blocked_in_a_read, ended, written


# Runs primi.exe again and again in the console, keeping for each run its
# status and the line that set /p reads next, with the console's line input
# back. A redirection written first keeps "0>" from naming a handle. Before
# it reads that line it waits for the file RUN.go, which the test makes once
# all it typed is in the console's input. After it, it switches the console
# to the code page in RUN.code_page, if there is one, and says so in
# RUN.chcp; the file code_page holds the console's own. Once the file stop is there, the
# driver ends after the run in progress. Now and then wine's cmd fails to
# create the process (it then says "Can't recognize" and sets 9009): primi.exe
# never ran, so it is started again, and the test says how often.
DRIVER = r"""@echo off
>"%~2\code_page" chcp
set run=0
:again
%1
if errorlevel 9009 (>>"%~2\failed_starts" echo %run%& goto again)
>"%~2\%run%.status" echo %errorlevel%
if exist "%~2\stop" exit /b 0
%3 "%~2\%run%.go"
set rest=
set /p rest=
>"%~2\%run%.rest" echo [%rest%]
if exist "%~2\%run%.code_page" (
    for /f "usebackq" %%c in ("%~2\%run%.code_page") do >"%~2\%run%.chcp" chcp %%c
)
set /a run+=1
goto again
"""


class ConsoleWindowDriver:
    """wine's console window's driver: each start is the next run of the
    console's batch file, which keeps what each run did in files, and
    wine's console trace shows the wait's reads. Its tier's class mixes in
    xdisplay.KeyboardTest, whose X server it runs in."""

    CANNOT = {
        "screen": "the window is read as pixels, in a screenshot when a case fails",
        "typing ahead": "xdotool types a key at a time, so what follows the reply may come once"
        " the wait has begun: test_keys_typed_ahead_during_the_shells_line types it earlier",
        "writes": "xdotool presses keys, which wine turns into records a key at a time",
        "records": "wine makes the records of the keys pressed; test_host_records writes the"
        " records of Windows' own host",
    }

    @classmethod
    def setUpClass(cls):
        # The server that made the tier's prefix, which has not seen this X
        # server's display, would take the console window where no one sees it.
        wait_for_wine_to_end()
        super().setUpClass()
        driver = os.path.join(cls.folder, "driver.bat")
        with open(driver, "w", newline="\r\n") as batch:
            batch.write(DRIVER)
        cls.trace = os.path.join(cls.folder, "console.trace")
        environment = dict(cls.display.environment, WINEDEBUG=TRACE)
        with open(cls.trace, "wb") as trace:
            cls.console = subprocess.Popen(
                [
                    *wine(),
                    "wineconsole",
                    "cmd",
                    "/c",
                    windows_path(driver),
                    windows_path(program()),
                    windows_path(cls.folder),
                    windows_path(os.environ["WAIT_FOR_FILE"]),
                ],
                env=environment,
                stdout=subprocess.DEVNULL,
                stderr=trace,
            )
        cls.addClassCleanup(wait_for_wine_to_end)
        cls.addClassCleanup(cls.end_the_driver)
        cls.display.focus_window("--name", r"cmd\.exe")

    @classmethod
    def end_the_driver(cls):
        """Lets the driver end by itself after one more run: ending wine's
        programs from outside could cut off a primi.exe that cmd is starting,
        which would then wait for ever."""
        try:
            with open(os.path.join(cls.folder, "stop"), "w"):
                pass
            run = cls.runs
            cls.display.type("1\n")
            wait_until("the last key wait", lambda: cls.start_of_the_wait(run))
            cls.display.press("a")
            cls.console.wait(timeout=TIMEOUT)
            failed_starts = os.path.join(cls.folder, "failed_starts")
            if os.path.exists(failed_starts):
                with open(failed_starts) as runs:
                    print(
                        "wine's cmd failed to start primi.exe, and started it again, "
                        "in runs %s" % " ".join(runs.read().split()),
                        file=sys.stderr,
                    )
        except BaseException:
            # The driver is lost: end every program of the prefix after all.
            subprocess.run(["wineserver", "-k"], check=False, timeout=TIMEOUT)
            raise

    @classmethod
    def traced(cls):
        with open(cls.trace, errors="replace") as trace:
            return trace.read()

    @classmethod
    def start_of_the_wait(cls, run):
        """Where the wait of a run begins in the trace, once it waits."""
        traced = cls.traced()
        starts = [match.end() for match in RAW_MODE_SET.finditer(traced)]
        if len(starts) > run and READ_WAITING in traced[starts[run] :]:
            return starts[run]
        return None

    def start_run(self, reply_typed=False, reply="1\n"):
        """Types the reply to the next run of primi.exe, unless it was typed
        ahead, and returns the run's number and where its wait begins in the
        trace, once it waits."""
        run = self.next_run()
        if not reply_typed:
            self.display.type(reply)
        return run, wait_until("the key wait", lambda: self.start_of_the_wait(run))

    def run_case(self, case):
        if self.failed:
            self.skipTest("an earlier case left primi.exe in an unknown state")
        with self.screenshot_on_failure("wineconsole-%s" % case.name):
            super().run_case(case)

    def start(self, reply):
        self.run, self.wait_start = self.start_run(reply=reply.decode().replace("\r", "\n"))
        self.key_events = 0
        # What primi.exe wrote, as the trace shows it: this run's prompt,
        # and its closing message last before the wait.
        since = self.start_of_the_wait(self.run - 1) if self.run > 0 else 0
        shown = written(self.traced()[since : self.wait_start])
        prompt, closing = PROMPT.decode(), CLOSING.decode()
        if prompt not in shown:
            raise text_differs("the prompt never came", prompt, shown[-len(prompt) :])
        if not shown.endswith(closing):
            raise text_differs(
                "the closing message did not come before the key wait",
                closing,
                shown[-len(closing) :],
            )

    def press(self, key):
        self.display.press(key.xdotool)
        # A press and a release for each key.
        self.key_events += 2 * len(key.xdotool.split())

    def assert_still_waiting(self):
        """The wait has read as many input records as key events were sent
        since it began, and goes on."""

        # Blocked in its read again once it has read them all: a wait that
        # ended would read on until the input is quiet, and take a key
        # pressed then.
        def settled():
            traced = self.traced()[self.wait_start :]
            return ended(traced) or (
                traced.count(RECORD_READ) >= self.key_events and blocked_in_a_read(traced)
            )

        wait_until(
            "primi.exe reading %d key events and waiting for more, or ending" % self.key_events,
            settled,
        )
        self.assertFalse(ended(self.traced()[self.wait_start :]), "the wait ended")
        self.assertFalse(os.path.exists(self.file(self.run, "status")), "the wait ended")

    def end(self):
        status = int(self.read(self.run, "status"))
        restored = ended(self.traced()[self.wait_start :])
        return Ended(status, restored, self.finish_run(self.run, NEXT_LINE))

    def finish_run(self, run, line, type_ahead="", code_page=None):
        """Types line for set /p, which the run's batch file reads after
        primi.exe with the console's line input back, and returns what set
        /p got. What comes after that line is typed in the same burst, for
        the next run. With a code page, the batch file switches the console
        to it before the next run."""
        typed = line + "\n" + type_ahead
        before = len(self.traced())
        self.display.type(typed, delay_ms=1)
        # A press and a release for each key.
        wait_until(
            "the keys typed reaching the console",
            lambda: self.traced()[before:].count(RECORD_WRITTEN) >= 2 * len(typed),
        )
        if code_page:
            with open(self.file(run, "code_page"), "w") as switch:
                switch.write(code_page + "\n")
        with open(self.file(run, "go"), "w"):
            pass
        read = self.read(run, "rest")
        if code_page:
            self.assertIn(code_page, self.read(run, "chcp"), "chcp did not switch")
        return read[1:-1] if read.startswith("[") and read.endswith("]") else read
