"""The settings of a test module: ctest gives them in the environment; a
module run alone, from the checkout, takes them from the test_settings.txt
that its build's configure wrote, one "MODULE NAME=VALUE" a line. The build
is the one PRIMI_BUILD names, else the first of build/test, build/windows,
build/package and build/package-windows whose tests run the module."""

import glob
import os

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILDS = ["test", "windows", "package", "package-windows"]


def settings_of(module, build):
    """The module's settings in a build, or None where it has none."""
    path = os.path.join(build, "test_settings.txt")
    if not os.path.exists(path):
        return None
    found = {}
    with open(path) as lines:
        for line in lines:
            name, _, setting = line.rstrip("\n").partition(" ")
            key, _, value = setting.partition("=")
            if name == module:
                # A module run once for each of several settings takes the first.
                found.setdefault(key, value)
    return found or None


def take_build_settings(module_name):
    """Under ctest, does nothing; imported as tests.e2e.test_NAME or
    tests.package.test_NAME, puts the build's settings for the module into
    the environment, where the module and what it starts read them."""
    if not module_name.startswith("tests."):
        return
    module = module_name.rpartition(".")[2]
    if "PRIMI_BUILD" in os.environ:
        builds = [os.path.abspath(os.environ["PRIMI_BUILD"])]
    else:
        named = [os.path.join(CHECKOUT, "build", build) for build in BUILDS]
        others = sorted(set(glob.glob(os.path.join(CHECKOUT, "build", "*"))) - set(named))
        builds = named + others
    for build in builds:
        settings = settings_of(module, build)
        if settings:
            for key, value in settings.items():
                os.environ.setdefault(key, value)
            return
    raise RuntimeError(
        "no build runs %s: build one first (cmake --workflow --preset test, or windows,"
        " package, package-windows), or name its folder in PRIMI_BUILD" % module
    )
