"""The release packages as a user gets them: each is unpacked into a
temporary folder, and the program in it runs the piped dialogue byte for
byte. DEB and ARCHIVE name the Linux packages, ZIP the Windows one (run
under WINE where that is set)."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from dialogue import piped_output, run_without_terminal  # noqa: E402

TIMEOUT = 300
DEB = os.environ.get("DEB")
ARCHIVE = os.environ.get("ARCHIVE")
ZIP = os.environ.get("ZIP")
WINE = os.environ.get("WINE", "")


def run(*command):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT, check=True).stdout


class Unpacked(unittest.TestCase):
    def unpack(self, *command):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        run(*command, folder.name)
        return folder.name

    def assert_dialogue(self, command, newline=b"\n"):
        result = run_without_terminal(command, b"10\n")
        self.assertEqual(result.stdout, piped_output(10, [1, 2, 3, 5, 7], newline))
        self.assertEqual(result.returncode, 0)

    def assert_manual_page_renders(self, path):
        result = subprocess.run(["man", "--warnings", "-l", path], capture_output=True,
                                env=dict(os.environ, LANG="C.UTF-8", MANWIDTH="80"),
                                timeout=TIMEOUT, check=True)
        self.assertEqual(result.stderr, b"")
        self.assertIn(b"primi", result.stdout)


@unittest.skipUnless(DEB, "no Debian package in this build")
class DebianPackage(Unpacked):
    def test_program_and_manual_pages(self):
        root = self.unpack("dpkg-deb", "-x", DEB)
        self.assert_dialogue([os.path.join(root, "usr/bin/primi")])
        self.assertIn(b"stripped", run("file", os.path.join(root, "usr/bin/primi")).replace(
            b"not stripped", b""))
        for page in ("usr/share/man/man1/primi.1.gz", "usr/share/man/it/man1/primi.1.gz"):
            with self.subTest(page=page):
                self.assert_manual_page_renders(os.path.join(root, page))
        for document in ("copyright", "changelog.gz"):
            self.assertTrue(os.path.isfile(os.path.join(root, "usr/share/doc/primi", document)))

    def test_control_fields(self):
        fields = {name: run("dpkg-deb", "-f", DEB, name).decode().strip() for name in
                  ("Package", "Version", "Architecture", "Section", "Priority", "Maintainer",
                   "Homepage", "Depends", "Description")}
        self.assertEqual(fields["Package"], "primi")
        self.assertEqual(os.path.basename(DEB),
                         "primi_%s_%s.deb" % (fields["Version"], fields["Architecture"]))
        self.assertIn("libc6", fields["Depends"])
        self.assertIn("libstdc++6", fields["Depends"])
        for name, value in fields.items():
            with self.subTest(field=name):
                self.assertTrue(value)

    def test_lintian_is_quiet(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                                 DEB], capture_output=True, timeout=TIMEOUT, check=False)
        tags = [line for line in result.stdout.decode().splitlines()
                if line.startswith(("E:", "W:"))]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())


@unittest.skipUnless(ARCHIVE, "no portable archive in this build")
class PortableArchive(Unpacked):
    def test_static_program_with_its_manual_page(self):
        root = self.unpack("tar", "-xzf", ARCHIVE, "-C")
        folder = os.path.join(root, os.path.basename(ARCHIVE)[:-len(".tar.gz")])
        self.assertEqual(sorted(os.listdir(folder)), ["README.md", "primi", "primi.1"])
        program = os.path.join(folder, "primi")
        self.assertIn(b"statically linked", run("file", program))
        self.assert_dialogue([program])
        self.assert_manual_page_renders(os.path.join(folder, "primi.1"))


@unittest.skipUnless(ZIP, "no Windows zip in this build")
class WindowsZip(Unpacked):
    def test_static_program_and_readme(self):
        root = self.unpack("unzip", "-q", ZIP, "-d")
        folder = os.path.join(root, os.path.basename(ZIP)[:-len(".zip")])
        self.assertEqual(sorted(os.listdir(folder)), ["README.txt", "primi.exe"])
        program = os.path.join(folder, "primi.exe")
        imports = [line.split(b":")[1].strip().lower()
                   for line in run("x86_64-w64-mingw32-objdump", "-p", program).splitlines()
                   if b"DLL Name:" in line]
        for runtime in (b"libstdc++-6.dll", b"libgcc_s_seh-1.dll", b"libwinpthread-1.dll"):
            self.assertNotIn(runtime, imports)
        self.assertIn(b"kernel32.dll", imports)
        with open(os.path.join(folder, "README.txt"), "rb") as readme:
            text = readme.read()
        self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
        self.assertIn(b"primi.exe", text)
        self.assert_dialogue(([WINE] if WINE else []) + [program], b"\r\n")


if __name__ == "__main__":
    unittest.main()
