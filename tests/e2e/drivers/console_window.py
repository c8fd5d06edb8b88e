"""wine's console window's driver: primi.exe run again and again by
console_driver's shell in wine's console window under an X server
(xdisplay.py), its keys pressed as a person presses them: wine turns each
X key event into the key-down and key-up input records of a Windows
console."""

import os
import subprocess

from support.running import TIMEOUT, program, wait_for_wine_to_end, wait_until, windows_path, wine
from drivers import NEXT_LINE, Ended
from support.dialogue import assert_dialogue_shown
from wine_console import READ_WAITING, RECORD_READ, RECORD_WRITTEN, TRACE, RAW_MODE_SET
from wine_console import blocked_in_a_read, ended, written


class ConsoleWindowDriver:
    """wine's console window's driver: each start is the next run of
    console_driver's shell in the console, which records what each run did
    in files, and wine's console trace shows the wait's reads. Its tier's
    class mixes in xdisplay.KeyboardTest, whose X server it runs in."""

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
        cls.trace = os.path.join(cls.folder, "console.trace")
        environment = dict(cls.display.environment, WINEDEBUG=TRACE)
        with open(cls.trace, "wb") as trace:
            cls.console = subprocess.Popen(
                [
                    *wine(),
                    "wineconsole",
                    windows_path(os.environ["CONSOLE_DRIVER"]),
                    "shell",
                    windows_path(program()),
                    windows_path(cls.folder),
                    "again",
                ],
                env=environment,
                stdout=subprocess.DEVNULL,
                stderr=trace,
            )
        cls.addClassCleanup(wait_for_wine_to_end)
        cls.addClassCleanup(cls.end_the_driver)
        cls.display.focus_window("--name", r"console_driver")

    @classmethod
    def end_the_driver(cls):
        """Lets the driver end by itself after one more run: ending wine's
        programs from outside could cut off a primi.exe that the shell is
        starting, which would then wait for ever."""
        try:
            with open(os.path.join(cls.folder, "stop"), "w"):
                pass
            run = cls.runs
            cls.display.type("1\n")
            wait_until("the last key wait", lambda: cls.start_of_the_wait(run))
            cls.display.press("a")
            cls.console.wait(timeout=TIMEOUT)
            if os.path.exists(os.path.join(cls.folder, "failed")):
                with open(os.path.join(cls.folder, "failed")) as failed:
                    raise AssertionError("console_driver shell: " + failed.read().strip())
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
        # What this run wrote, as the trace shows it.
        since = self.start_of_the_wait(self.run - 1) if self.run > 0 else 0
        assert_dialogue_shown(written(self.traced()[since : self.wait_start]))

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
        restored = self.read(self.run, "mode_after") == self.read(self.run, "mode_before")
        return Ended(status, restored, self.finish_run(self.run, NEXT_LINE))

    def finish_run(self, run, line, type_ahead="", code_page=None):
        """Types line for the shell, which reads it after primi.exe with the
        console's line input back, and returns what the shell got. What
        comes after that line is typed in the same burst, for the next run.
        With a code page, the shell switches the console to it before the
        next run."""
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
            self.assertEqual(self.read(run, "chcp"), code_page, "the code page did not switch")
        return read
