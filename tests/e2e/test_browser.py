"""primi in its web page, in the headless browser that BROWSER names
(drivers/browser_page.py), one ctest test each:
every case of the runner that a browser can express, the replies that a
keyboard types, and what only the page has: its texts and layout,
"Ricomincia", Ctrl+C while listing, the page answering while primi lists,
nothing fetched from outside its folder, the keys that it takes from the
terminal or from the browser (the clipboard's, Shift+Tab, the function
keys), and a phone's touch screen and on-screen keyboard."""

import os
import re
import unittest

from support.dialogue import CLOSING, ERRORS, PROMPT, REPLIES, assert_output, header_line
from support.running import TIMEOUT
from support.settings import take_build_settings
from driver_cases import LETTER, DriverCases
from drivers import ENDED_WELL
from drivers.browser_page import BrowserPage, delivered, page_in_browser
from keys import key_named, load_tests  # noqa: F401 (unittest's hook)

take_build_settings(__name__)

CTRL_D = key_named("ctrl_d")
CTRL_C = key_named("ctrl_c")
CTRL_BACKSLASH = key_named("ctrl_backslash")
CTRL_V = key_named("ctrl_v")
ENTER = key_named("enter")
TAB = key_named("tab")
SHIFT_TAB = TAB._replace(name="shift_tab", xterm_bytes=b"\033[Z", browser="Shift+Tab|Tab")


def as_typed(reply, error):
    """A reply as a keyboard types it: its text, with a line end as one
    Enter, and how many times Ctrl+D then follows, which hands over a line
    not ended and, on an empty line, ends the input; or None for a reply
    that no keyboard types (a control character, a byte-order mark, bytes
    that are not UTF-8)."""
    try:
        text = reply.decode().replace("\r\n", "\n").replace("\r", "\n")
    except UnicodeDecodeError:
        return None
    if not all(character.isprintable() or character in "\t\n" for character in text):
        return None
    if text.endswith("\n"):
        return text, 1 if error == "no_input" else 0
    # Ctrl+D hands over a line not ended; a second, on the empty line then,
    # ends the input, which only a reader still in its number reads: one
    # that has met a character after it has stopped, and the second would
    # be a key of the wait.
    rest = text.lstrip()
    number = re.match(r"[+-]?[0-9]*", rest).group()
    return text, 1 if text == "" or len(number) < len(rest) else 2


def screen_of_reply(typed, header, numbers, error):
    """The screen once a typed reply has been read and the list shown: the
    echoed lines, then primi's output. A tab moves the cursor to the next
    of the terminal's tab stops, one every 8 columns, over empty cells."""
    echoed = [line.expandtabs(8).rstrip() for line in (PROMPT.decode() + typed).split("\n")]
    shown_error = [ERRORS[error].decode()] if error else []
    listed = [str(number) for number in numbers]
    return echoed + shown_error + [header_line(header).decode(), "", *listed, "", CLOSING.decode()]


class PageTexts(BrowserPage, unittest.TestCase):
    """The page once, for the texts of its dialogue."""


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend
    # it: the dialogue of the reply abc shows every text but two of the
    # errors', as assert_program_texts has it on a pipe.
    browser = (os.environ["PAGE"], os.environ["BROWSER"], os.environ["BROWSER_PROGRAM"])
    with page_in_browser(*browser) as (PageTexts.driver, PageTexts.address):
        page = PageTexts()
        page.open()
        page.type_text("abc\n")
        shown = "\n".join(page.screen_of(page.wait_for("key-wait")))
    expected = "\n".join(screen_of_reply("abc\n", 0, [], "no_number"))
    assert_output(shown, expected, "the page's dialogue of the reply abc")


class Page(BrowserPage, DriverCases, unittest.TestCase):
    """The browser's driver with every driver's cases, and the page's own."""

    def type_reply(self, typed):
        # The reply and its Ctrl+Ds back to back, as a person types them.
        text, end_of_input = typed
        self.type_text(text, then=[CTRL_D] * end_of_input)

    def test_replies_typed(self):
        for reply, header, numbers, error in REPLIES:
            typed = as_typed(reply, error)
            with self.subTest(reply=reply):
                if typed is None:
                    self.skipTest("a keyboard types it only with a control key or not at all")
                self.open()
                self.type_reply(typed)
                self.wait_for("key-wait")
                self.assertEqual(self.screen(), screen_of_reply(typed[0], header, numbers, error))

    def test_the_line_is_edited_with_real_keys(self):
        # Backspace as the browser sends it; the line as the console edited it.
        self.open()
        self.type_text("15")
        self.press(key_named("backspace"))
        self.type_text("2\n")
        self.wait_for("key-wait")
        self.assertEqual(self.screen(), screen_of_reply("12\n", 12, [1, 2, 3, 5, 7, 11], None))

    def test_a_reply_pasted_into_the_prompt(self):
        # As a student pastes a number copied from elsewhere, its line end
        # too: one paste event, which the console's line input takes whole.
        self.open()
        self.write([(0, b"30\n")])
        self.wait_for("key-wait")
        numbers = [1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29]
        self.assertEqual(self.screen(), screen_of_reply("30\n", 30, numbers, None))

    def test_page_texts_and_layout(self):
        self.open()
        layout = self.ask("layout")
        self.assertEqual(layout["lang"], "it")
        self.assertIn("primi", layout["title"])
        self.assertIn("primi", layout["english"])
        self.assertTrue(layout["for_screen_readers"])
        self.assertIn("primi", layout["heading"])
        # Why 1 is listed, and where the program itself and the teachers'
        # guide are.
        self.assertIn("comincia con 1", layout["header"])
        self.assertTrue(any(link.endswith("/LEGGIMI.md") for link in layout["links"]))
        self.assertTrue(any(link.endswith("/guida-insegnanti.md") for link in layout["links"]))
        # What assistive technology says of the terminal, in Italian; a
        # text area that a phone does not zoom into, whose Enter key says it
        # sends the reply.
        self.assertEqual(layout["input_label"], "Input del terminale di primi")
        self.assertGreaterEqual(layout["input_font_px"], 16)
        self.assertEqual(layout["enter_key_hint"], "send")
        self.assertFalse(layout["sideways"])
        seen = self.look()
        # The terminal has the focus from the start, and room for the
        # dialogue's lines as a terminal has.
        self.assertIn("xterm-helper-textarea", seen["focused"])
        self.assertGreaterEqual(int(seen["columns"]), 80)

    def test_ricomincia_runs_again_with_nothing_typed_before_it(self):
        self.start(b"10\r")
        self.press(LETTER)
        seen = self.wait_for("ended", instead="key-wait")
        # The end in words, the status where a reader who wants it looks,
        # and the listing's time.
        self.assertRegex(
            seen["status_shown"],
            r"^Il programma è terminato \(stato di uscita 0\)\. "
            r"L'elenco ha richiesto [0-9]+(,[0-9]+)? s\.$",
        )
        # The keyboard's way out of the ended terminal: the focus is on
        # Ricomincia, which Enter presses (below). The terminal has made
        # room for the line of Ricomincia: no row is below its box.
        self.assertEqual(seen["focused"], "ricomincia")
        self.assertTrue(self.ask("layout")["rows_in_sight"])
        fetched = self.fetched()
        # Once loaded, the page needs no network.
        if "offline" not in self.CANNOT:
            self.ask("offline")
        # Typed into the terminal once primi has ended, and before its
        # restart: for no run.
        self.ask("tap", selector="#terminale")
        self.type_text("7\n")
        self.ask("tap", selector="#ricomincia")
        self.wait_for("reading")
        self.assertEqual(self.screen(), [PROMPT.decode().rstrip()])
        self.type_text("4\n")
        self.wait_for("key-wait")
        self.press(LETTER)
        self.wait_for("ended", instead="key-wait")
        # Enter on Ricomincia, which has the focus, gives the terminal
        # nothing and starts again.
        self.press(ENTER, sent="")
        self.wait_for("reading")
        self.assertEqual(self.screen(), [PROMPT.decode().rstrip()])
        self.type_text("3\n")
        self.wait_for("key-wait")
        self.assertEqual(self.screen(), screen_of_reply("3\n", 3, [1, 2, 3], None))
        self.press(LETTER)
        self.assertEqual(self.end(), ENDED_WELL)
        # Three restarts, off the network, and nothing more fetched.
        self.assertEqual(self.fetched(), fetched)

    def test_nothing_fetched_from_outside_its_folder(self):
        self.start(b"10\r")
        fetched = self.fetched()
        self.assertTrue(fetched)
        outside = [address for address in fetched if not address.startswith(self.address)]
        self.assertEqual(outside, [])

    def test_signal_keys_while_listing(self):
        # As a terminal's SIGINT and SIGQUIT: the status that a shell shows.
        for key, status, shown, said in (
            (CTRL_C, 130, "^C", "Ctrl+C"),
            (CTRL_BACKSLASH, 131, "^\\", "Ctrl+\\"),
        ):
            with self.subTest(key=key.name):
                self.open()
                self.type_text("2000000\n")
                self.ask("wait_number", above=10000, states=["ended"], timeout=TIMEOUT * 1000)
                # The page answers while primi lists, and the list goes on.
                self.assertTrue(self.ask("answers"))
                self.assertEqual(self.look()["state"], "running")
                self.press(key)
                seen = self.wait_for("ended", instead="key-wait")
                self.assertEqual(seen["status"], str(status))
                self.assertEqual(
                    seen["status_shown"],
                    "Il programma è stato interrotto con %s (stato di uscita %d)." % (said, status),
                )
                self.assertIn(shown, "".join(seen["screen"]))

    def test_a_dead_key_waits_for_its_letter(self):
        # The ´ of an Italian or German keyboard, as a browser gives it: a
        # key event of the key "Dead", and the composition it begins, which
        # the letter then commits as é.
        self.needs("composition")
        self.start(b"1\r")
        self.ask("press", **delivered("", key="Equal|Dead", keyCode=0xDD))
        self.compose("´", commit=False)
        self.assert_still_waiting()
        self.compose("é")
        self.assertEqual(self.end(), ENDED_WELL)

    def test_ctrl_v_pastes_into_the_prompt(self):
        # As in Windows Terminal and VS Code's terminal: the clipboard, not ^V.
        self.needs("clipboard")
        self.open()
        self.ask("clipboard", text="12")
        self.press(CTRL_V, sent="12")
        self.type_text("\n")
        seen = self.wait_for("key-wait")
        self.assertIn(header_line(12).decode(), self.text_of(seen))

    def test_ctrl_c_copies_a_selection_and_the_listing_goes_on(self):
        # A student's Ctrl+C "to copy": with rows selected it copies them and
        # clears the selection; the next, with none, interrupts.
        self.needs("clipboard")
        self.open()
        self.type_text("2000000\n")
        self.ask("wait_number", above=10000, states=["ended"], timeout=TIMEOUT * 1000)
        self.ask("select")
        self.press(CTRL_C, sent="")
        self.assertEqual(self.look()["state"], "running")
        # The rows that the mouse went over, numbers of the list.
        self.assertRegex(self.ask("clipboard"), r"^[0-9]+\n[0-9\n]*$")
        self.press(CTRL_C)
        self.assertEqual(self.wait_for("ended", instead="key-wait")["status"], "130")

    def test_shift_tab_leaves_the_terminal_and_sends_nothing(self):
        # The keyboard's way out while primi runs, whose Tab is a key for
        # primi: back to the page's links, the reply typed so far untouched;
        # Tab then comes back into the terminal, and the reply goes on.
        self.open()
        self.type_text("10")
        self.press(SHIFT_TAB, sent="")
        self.assertNotIn("xterm-helper-textarea", self.look()["focused"])
        self.press(TAB, sent="")
        self.assertIn("xterm-helper-textarea", self.look()["focused"])
        self.press(ENTER)
        self.wait_for("key-wait")
        self.assertEqual(self.screen(), screen_of_reply("10\n", 10, [1, 2, 3, 5, 7], None))

    def test_function_keys_are_primis_alone(self):
        # In its screen reader's mode xterm.js leaves a key without Ctrl or
        # Alt to the browser too, once it has sent the key's bytes. For a
        # letter that is the text area's typing, which a screen reader
        # follows; for a function key it is the browser's own action: F5
        # would reload the page, F6 take the focus to the address bar. The
        # page keeps those from the browser.
        self.open()
        # F6 last: where the browser has it, the keys after it would go to
        # the address bar.
        function_keys = [key_named(name) for name in ("f1", "f5", "f11", "f6")]
        for key in [LETTER, *function_keys]:
            self.press(key)
        left = [["a", True], *[[key.browser.split("|")[1], False] for key in function_keys]]
        self.assertEqual(self.ask("key_defaults"), left)

    def test_the_list_copied_one_number_a_line(self):
        self.needs("clipboard")
        self.start(b"10\r")
        self.press(LETTER)
        self.wait_for("ended", instead="key-wait")
        self.ask("tap", selector="#copia")
        self.assertEqual(self.ask("clipboard"), "1\n2\n3\n5\n7\n")

    def test_a_swipe_scrolls_back_on_a_phone(self):
        self.needs("phone")
        self.open(phone=True)
        self.type_text("200\n")
        seen = self.wait_for("key-wait")
        self.assertNotIn(PROMPT.decode().rstrip(), self.text_of(seen))
        # A finger down the terminal, further than its rows reach: the top
        # of the list comes back in sight.
        self.ask("swipe", selector="#terminale", pixels=600)
        self.assertIn(PROMPT.decode().rstrip(), self.text_of(self.look()))

    def test_phone_on_screen_keyboard(self):
        self.needs("phone", "composition")
        self.open(phone=True)
        self.assertFalse(self.ask("layout")["sideways"])
        # A tap on the terminal gives it the focus, which brings up the
        # on-screen keyboard.
        self.ask("blur")
        self.ask("tap", selector="#terminale")
        self.assertIn("xterm-helper-textarea", self.look()["focused"])
        # The reply and the key, each composed, then committed.
        self.compose("12")
        self.press(ENTER)
        seen = self.wait_for("key-wait")
        self.assertIn(header_line(12).decode(), self.text_of(seen))
        self.assertTrue(self.text_of(seen).endswith(CLOSING.decode()))
        self.compose("a")
        self.assertEqual(self.end(), ENDED_WELL)


if __name__ == "__main__":
    unittest.main()
