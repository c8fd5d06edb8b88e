"""primi in its web page, in headless Chromium (drivers/browser_page.py):
every case of the runner that a browser can express, and what only the
page has: its texts and layout, "Ricomincia", Ctrl+C while listing, the
page answering while primi lists, nothing fetched from outside its
folder, and a phone's on-screen keyboard."""

import unittest

from support.settings import take_build_settings
from driver_cases import DriverCases
from drivers.browser_page import BrowserPage
from keys import load_tests  # noqa: F401 (unittest's hook)

take_build_settings(__name__)


class Page(BrowserPage, DriverCases, unittest.TestCase):
    """The browser's driver with every driver's cases, and the page's own."""


if __name__ == "__main__":
    unittest.main()
