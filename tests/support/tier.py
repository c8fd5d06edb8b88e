"""Runs one test module as ctest runs a tier of tests, and reports a module
that ran none of its tests as skipped, not passed: it ends with status 77,
which ctest takes for a skip, and writes why in the note file, which the
summary after ctest's own lists.

    python3 -m support.tier MODULE NOTE
"""

import os
import sys
import unittest

SKIPPED = 77


class TierResult(unittest.TextTestResult):
    """Counts the tests that ran: neither skipped whole nor with every one
    of their subtests skipped."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.ran = 0

    def startTest(self, test):
        super().startTest(test)
        self.skipped_whole = False
        self.subtests_passed = self.subtests_skipped = 0

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        if hasattr(test, "test_case"):
            self.subtests_skipped += 1
        else:
            self.skipped_whole = True

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is None:
            self.subtests_passed += 1

    def stopTest(self, test):
        super().stopTest(test)
        if not self.skipped_whole and (self.subtests_passed or not self.subtests_skipped):
            self.ran += 1


def run(module, note):
    """Runs the module's tests verbosely and gives the status to end with."""
    if os.path.exists(note):
        os.remove(note)
    suite = unittest.defaultTestLoader.loadTestsFromName(module)
    result = unittest.TextTestRunner(verbosity=2, resultclass=TierResult).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.ran > 0:
        return 0
    why = "; ".join(sorted({reason for _, reason in result.skipped})) or "it has no tests"
    name = os.path.basename(note)
    print("%s ran none of its tests: %s" % (name, why))
    os.makedirs(os.path.dirname(note), exist_ok=True)
    with open(note, "w", encoding="utf-8") as file:
        file.write("  %s: %s\n" % (name, why))
    return SKIPPED


if __name__ == "__main__":
    sys.exit(run(sys.argv[1], sys.argv[2]))
