"""primi.exe's key wait given the records that Windows' own console host
writes, and wine's does not (drivers/host_records.py): each key's press as
keys.txt gives it, and a paste, a character on the release of Alt, a dead
key, the cases of tests/cases/records.txt marked host; a paste into the
prompt across the wait's start, and Ctrl+Break."""

import unittest

from support.running import program, wine
from support.dialogue import assert_program_texts
from support.settings import take_build_settings
from driver_cases import DriverCases
from drivers.host_records import HostRecordsDriver, paste_steps
from keys import load_tests  # noqa: F401 (unittest's hook)
from pastes import as_vs_code_writes, paste_text

take_build_settings(__name__)


def setUpModule():
    # One changed text is one failure of the tier, which says where to mend it.
    assert_program_texts([*WINE, program()], b"\r\n")


WINE = wine()


class HostRecords(HostRecordsDriver, DriverCases, unittest.TestCase):
    """The host records' driver with every driver's cases, and what only
    the host's records show."""

    def test_paste_into_the_prompt_across_the_wait_start(self):
        # A paste in VS Code's pieces, the host's records of each piece
        # written as a pseudo-console's host writes them, as primi.exe reads
        # its reply and as its wait begins: none of it ends the wait.
        facts = self.run_driver("pasted", paste_steps(as_vs_code_writes(paste_text(1500))))
        self.assertEqual(
            facts,
            {
                "still_waiting": "yes",
                "status": "0",
                "mode_restored": "yes",
                "left": "0",
                "left_narrow": "0",
            },
        )

    def test_ctrl_break(self):
        if WINE:
            self.skipTest(
                "wine 8 delivers no console control event that GenerateConsoleCtrlEvent sends"
            )
        # The default action ends primi.exe with STATUS_CONTROL_C_EXIT, and
        # its handler has put the mode back first.
        facts = self.run_driver("break", [])
        self.assertEqual(
            facts,
            {"status": "0xc000013a", "mode_restored": "yes", "left": "0", "left_narrow": "0"},
        )


if __name__ == "__main__":
    unittest.main()
