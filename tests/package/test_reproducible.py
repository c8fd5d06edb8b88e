"""The release files come out the same, bit for bit, whoever builds them,
wherever and whenever. The source tarball that this build made (SOURCE) is
unpacked twice, into folders of different paths, with files where npm and
Python leave theirs (which the tarball made there must leave out), and the release files of
one preset (PRESET: this machine's packages, the Windows zip, the web
page's, or linux-cross for the machine PRIMI_MACHINE) are built in each under different
conditions: umask, time zone, locale (one that is not installed, too), user,
user id and host name. Both sets must be equal to each other, and the files
of this machine's own preset equal to those this build made from git (DEB,
ARCHIVE). On a difference, diffoscope's report says where it lies. Nothing
is fetched: the glibc sources come from this build's own release files, and
the npm packages that the web page carries from this checkout's web/."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from support.running import BUILD_TIMEOUT, TIMEOUT
from support.settings import take_build_settings

take_build_settings(__name__)

SOURCE = os.environ.get("SOURCE")
PRESET = os.environ.get("PRESET", "package")
# The machine of the linux-cross preset, its build folder's name too.
MACHINE = os.environ.get("PRIMI_MACHINE", "")
FOLDER = "linux-" + MACHINE if MACHINE else PRESET
# The npm packages that the web page carries, as .ci/run installs them.
WEB_PACKAGES = os.path.join(os.path.dirname(__file__), "..", "..", "web", "node_modules")
AS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
# Another host name needs a UTS namespace of its own, and so CAP_SYS_ADMIN,
# which a job container (Docker's default capabilities) does not have.
OTHER_HOST_NAME = (
    AS_ROOT
    and subprocess.run(["unshare", "--uts", "true"], capture_output=True, check=False).returncode
    == 0
)
# Conditions that differ between the two builds: each gets its own.
CONDITIONS = [
    {"umask": 0o022, "TZ": "UTC", "LC_ALL": "C.UTF-8", "user": None, "host": None},
    {
        "umask": 0o077,
        "TZ": "Pacific/Kiritimati",
        "LC_ALL": "fr_CH.UTF-8",
        "user": 4242,
        "host": "another-builder",
    },
]


def release_files(folder):
    """The release files that a build left in its folder, by name."""
    return {
        name: os.path.join(folder, name)
        for name in os.listdir(folder)
        if name.endswith((".deb", ".tar.gz", ".tar.xz", ".zip", ".cdx.json"))
    }


def build(sources, conditions, preset, glibc_source, web_packages):
    """Builds preset's release files in sources under conditions, and returns
    them. -DBUILD_TESTING=OFF: only what is packed."""
    options = "-DBUILD_TESTING=OFF"
    if glibc_source:
        options += " -DPRIMI_GLIBC_SOURCE_PACKAGE=" + glibc_source
    if web_packages:
        options += " -DPRIMI_WEB_PACKAGES=" + web_packages
    commands = " && ".join(
        [
            "cmake --preset %s %s" % (preset, options),
            "cmake --build --preset %s" % preset,
        ]
    )
    environment = {
        "PATH": os.environ["PATH"],
        "HOME": sources,
        "TZ": conditions["TZ"],
        "LC_ALL": conditions["LC_ALL"],
        # The names in the packages, as the first build had them.
        "PRIMI_MAINTAINER": os.environ["PRIMI_MAINTAINER"],
        "PRIMI_HOMEPAGE": os.environ["PRIMI_HOMEPAGE"],
        "PRIMI_MACHINE": MACHINE,
    }
    command = ["sh", "-c", "umask %03o && %s" % (conditions["umask"], commands)]
    if AS_ROOT and conditions["user"]:
        uid = str(conditions["user"])
        environment.update(USER="builder%s" % uid, LOGNAME="builder%s" % uid)
        command = ["setpriv", "--reuid", uid, "--regid", uid, "--clear-groups"] + command
    if OTHER_HOST_NAME and conditions["host"]:
        command = [
            "unshare",
            "--uts",
            "sh",
            "-c",
            'hostname "$0" && exec "$@"',
            conditions["host"],
        ] + command
    result = subprocess.run(
        command,
        cwd=sources,
        env=environment,
        capture_output=True,
        timeout=BUILD_TIMEOUT,
        check=False,
    )
    if result.returncode != 0:
        raise AssertionError(
            "%s failed:\n%s%s" % (preset, result.stdout.decode(), result.stderr.decode())
        )
    return release_files(os.path.join(sources, "build", FOLDER))


# What npm ci and Python leave in a tree of the sources, which .gitignore
# names: a source tarball made again there must not take them in.
LEFT_BY_TOOLS = [
    "web/node_modules/@xterm/xterm/package.json",
    "tests/package/sbom/node_modules/ajv/package.json",
    "tests/e2e/drivers/browser/node_modules/puppeteer-core/package.json",
    "tests/support/__pycache__/running.cpython-311.pyc",
]


def unpack_sources(into):
    """The source tarball unpacked into a new folder, with what the tools of
    a builder leave beside it; returns the sources' folder."""
    os.makedirs(into)
    subprocess.run(["tar", "-xJf", SOURCE, "-C", into], check=True, timeout=BUILD_TIMEOUT)
    (top,) = os.listdir(into)
    for name in LEFT_BY_TOOLS:
        os.makedirs(os.path.dirname(os.path.join(into, top, name)), exist_ok=True)
        with open(os.path.join(into, top, name), "w") as left:
            left.write("{}\n")
    return os.path.join(into, top)


@unittest.skipUnless(SOURCE, "no source tarball in this build")
class Reproducible(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        os.chmod(self.folder, 0o755)  # for the other user to reach its folder
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def assert_same(self, expected, made, what):
        self.assertTrue(expected, "%s: no release files made" % what)
        self.assertEqual(sorted(made), sorted(expected), what)
        for name in sorted(expected):
            with open(expected[name], "rb") as first, open(made[name], "rb") as second:
                if first.read() == second.read():
                    continue
            report = "diffoscope is not installed (apt-get install diffoscope-minimal)"
            if shutil.which("diffoscope"):
                report = subprocess.run(
                    ["diffoscope", "--text", "-", expected[name], made[name]],
                    capture_output=True,
                    timeout=BUILD_TIMEOUT,
                    check=False,
                ).stdout.decode(errors="replace")
            self.fail("%s: %s differs\n%s" % (what, name, report))

    def test_two_builds_under_different_conditions_are_equal(self):
        if not AS_ROOT:
            print("left out: another user and host name, which need root", file=sys.stderr)
        elif not OTHER_HOST_NAME:
            print(
                "left out: another host name, since unshare --uts is not allowed here "
                "(it needs CAP_SYS_ADMIN)",
                file=sys.stderr,
            )
        first = unpack_sources(os.path.join(self.folder, "a"))
        second = unpack_sources(os.path.join(self.folder, "somewhere", "else", "b"))
        if AS_ROOT:
            subprocess.run(
                ["chown", "-R", "%d:%d" % ((CONDITIONS[1]["user"],) * 2), os.path.dirname(second)],
                check=True,
                timeout=BUILD_TIMEOUT,
            )
        made_from_git = release_files(os.path.dirname(SOURCE))
        glibc_source = None
        if PRESET == "package":
            fetched = next(
                (path for name, path in made_from_git.items() if name.startswith("glibc-source_")),
                None,
            )
            if fetched:
                # Where the other user can read it: this build's folder may
                # be closed to others.
                glibc_source = os.path.join(self.folder, os.path.basename(fetched))
                shutil.copyfile(fetched, glibc_source)
                os.chmod(glibc_source, 0o644)
        web_packages = None
        if PRESET == "web":
            # Where the other user can read them, as npm ci installed them.
            web_packages = os.path.join(self.folder, "web-packages")
            shutil.copytree(WEB_PACKAGES, web_packages)
            subprocess.run(["chmod", "-R", "a+rX", web_packages], check=True, timeout=TIMEOUT)
        made_first = build(first, CONDITIONS[0], PRESET, glibc_source, web_packages)
        if PRESET == "package":
            self.assert_same(made_from_git, made_first, "package from git and tarball")
        second_made = build(second, CONDITIONS[1], PRESET, glibc_source, web_packages)
        self.assert_same(made_first, second_made, PRESET)


if __name__ == "__main__":
    unittest.main()
