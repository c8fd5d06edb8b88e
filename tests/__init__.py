"""Lets a test module run alone from the checkout, as
`python3 -m unittest tests/e2e/test_piped.py`: the folders that ctest puts
on PYTHONPATH go on the module search path here, and the module takes its
settings from its build (support.settings)."""

import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [_here] + [os.path.join(_here, name) for name in ("e2e", "package", "lint")]
