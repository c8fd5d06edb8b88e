"""The settings of a test module: ctest gives them in the environment; a
module run alone, from any folder (python3 -m unittest tests.e2e.test_NAME,
or python3 tests/e2e/test_NAME.py), takes them from the test_settings.txt
that its build's configure wrote, one "MODULE NAME=VALUE" a line. The build
is the one PRIMI_BUILD names, else the first of build/test, build/windows,
build/package, build/package-windows and build/web whose tests run the
module."""

import glob
import os
import sys

# Real paths: the test folders reach this one through a link as well.
CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
BUILDS = ["test", "windows", "package", "package-windows", "web"]

# The workflow presets whose builds run a module, for the one that runs it
# where no build does yet; any other module runs in the test preset's.
PRESETS = {
    "test_windows": "windows",
    "test_windows_keyboard": "windows",
    "test_pseudo_console": "windows",
    "test_host_records": "windows",
    "test_browser": "web",
    "test_packages": "package or package-windows",
    "test_reproducible": "package or package-windows",
}


def settings_of(module, build):
    """The module's settings in a build, or None where it has none: those of
    one of the ctest tests that run it, each whole, never mixed with
    another's. A module run once for each of several settings (a terminal,
    a browser) takes the first test's, or the first whose settings agree
    with those that the environment already gives (TERMINAL=urxvt,
    BROWSER=firefox)."""
    path = os.path.join(build, "test_settings.txt")
    if not os.path.exists(path):
        return None
    runs = {}
    with open(path) as lines:
        for line in lines:
            name, test, setting = (line.rstrip("\n").split(" ", 2) + ["", ""])[:3]
            key, _, value = setting.partition("=")
            # A build configured before its settings named their tests
            # has a setting in the test's place: configure it again.
            if name == module and "=" not in test:
                runs.setdefault(test, {})[key] = value
    chosen = [
        settings
        for settings in runs.values()
        if all(os.environ.get(key, value) == value for key, value in settings.items())
    ]
    return (chosen or list(runs.values()) or [None])[0]


# The ctest tests that run a module, by the start of their names.
CTEST_NAMES = {"test_packages": "packages", "test_reproducible": "reproducible_"}


def left_out(module, build):
    """Why a build's configure left the module's ctest test out, as its
    skipped_tests.txt says (the python3 it took, and what that lacks), or
    None where it did not."""
    path = os.path.join(build, "skipped_tests.txt")
    start = CTEST_NAMES.get(module, "e2e_" + module[len("test_") :])
    if not os.path.exists(path):
        return None
    with open(path) as lines:
        for line in lines:
            name, _, reason = line.strip().partition(": ")
            if name.startswith(start):
                return reason
    return None


def say_if_stale(program, build):
    """A module run alone runs the program as its build last made it: says
    so, on standard error, where a source of it is newer."""
    if not os.path.isfile(program):
        return
    sources = glob.glob(os.path.join(CHECKOUT, "src", "*"))
    newer = [path for path in sources if os.path.getmtime(path) > os.path.getmtime(program)]
    if newer:
        print(
            "note: %s is older than %s: these tests run it as it was last built;"
            " cmake --build %s builds it anew"
            % (
                program,
                ", ".join(os.path.relpath(path, CHECKOUT) for path in sorted(newer)),
                build,
            ),
            file=sys.stderr,
        )


def take_build_settings(module_name):
    """Under ctest, does nothing; run alone, puts the build's settings for
    the module into the environment, where the module and what it starts
    read them. Without a build that runs it, ends the run with one line
    that names the workflow to run first."""
    if os.environ.get("PRIMI_UNDER_CTEST") == "1":
        return
    module = os.path.splitext(os.path.basename(sys.modules[module_name].__file__))[0]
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
            say_if_stale(os.environ.get("PRIMI", ""), build)
            return
    for build in builds:
        reason = left_out(module, build)
        if reason:
            inside = build.startswith(CHECKOUT + os.sep)
            raise SystemExit(
                "%s: the build %s left it out at configure, as it %s; install what it"
                " names, or configure again (cmake --fresh --preset NAME) with a python3"
                " that has it first on PATH"
                % (module, os.path.relpath(build, CHECKOUT) if inside else build, reason)
            )
    raise SystemExit(
        "%s: no build runs it yet; build one that does with"
        " cmake --workflow --preset %s, or name its folder in PRIMI_BUILD"
        % (module, PRESETS.get(module, "test"))
    )
