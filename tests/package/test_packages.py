"""The release packages as a user gets them: each is unpacked into a
temporary folder, and the program in it runs the piped dialogue byte for
byte. DEB and ARCHIVE name the Linux packages, built for MACHINE and run
under EMULATOR where that is set; ZIP names the Windows one, run under WINE
where that is set; WEB_ZIP names the web page's, whose program runs in a
browser (tests/e2e/test_browser.py). Each has its bill of materials beside
it; GLIBC_SOURCE names the sources of the glibc that the static programs
carry."""

import collections
import functools
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import yaml

from support.dialogue import assert_output, piped_output
from support.running import TIMEOUT, run_without_terminal, skip_for_want_of, skip_unless, wine
from support.settings import take_build_settings

take_build_settings(__name__)

DEB = os.environ.get("DEB")
ARCHIVE = os.environ.get("ARCHIVE")
ZIP = os.environ.get("ZIP")
WEB_ZIP = os.environ.get("WEB_ZIP")
SOURCE = os.environ.get("SOURCE")
# Whether the sources of glibc come with this build's files.
WITH_GLIBC_SOURCE = os.environ.get("GLIBC_SOURCE") == "1"
WINE = wine()
EMULATOR = os.environ.get("EMULATOR", "").split()
MACHINE = os.environ.get("MACHINE", "")
# A copy into a small buffer, built and linked as the release's programs are.
OVERFLOWING_COPY = os.environ.get("OVERFLOWING_COPY")
ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
MACHINES = os.path.join(ROOT, "packaging", "machines.txt")
RELEASE = os.path.join(ROOT, "packaging", "release")
VERSION = (
    subprocess.run(["bash", RELEASE, "version"], capture_output=True, check=True)
    .stdout.decode()
    .strip()
)
HOMEPAGE = (
    subprocess.run(["bash", RELEASE, "homepage"], capture_output=True, check=True)
    .stdout.decode()
    .strip()
)
# winget's identifier of the package: the repository's owner and name.
IDENTIFIER = ".".join(HOMEPAGE.split("/")[-2:])
# The manual page's one line, as a sentence: what Windows shows as primi.exe's
# description.
with open(os.path.join(ROOT, "man", "primi.1")) as page:
    MANUAL_SUMMARY = re.search(r"^primi \\- (.+)$", page.read(), re.M).group(1)
    MANUAL_SUMMARY = MANUAL_SUMMARY[0].upper() + MANUAL_SUMMARY[1:]
# The project's Italian page for users, which the archives' texts name.
ITALIAN_PAGE = (HOMEPAGE + "/blob/main/LEGGIMI.md").encode()


def machine_row(machine):
    """The row of packaging/machines.txt for the machine that uname -m
    names, by its columns' names; an empty row for none."""
    columns = ("machine", "triple", "debian", "qemu", "glibc", "deb", "flags", "byte_order")
    with open(MACHINES) as table:
        for line in table:
            if line.startswith("#") or not line.strip():
                continue
            # The last column, what file(1) says, is the rest of the line.
            *fields, file_says = line.rstrip("\n").split(None, len(columns))
            if fields[0] == machine:
                return dict(zip(columns, fields), file=file_says)
    return {}


ROW = machine_row(MACHINE)
# Whether the archive's program carries glibc, or uses the system's.
STATIC_GLIBC = ROW.get("glibc") == "static"


def signing_key():
    """The public key that the release's sums are signed with."""
    with open(os.path.join(os.path.dirname(MACHINES), "minisign.pub"), "rb") as key:
        return key.read().splitlines()[1]


def run(*command):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT, check=True).stdout


def program_files():
    """The release files with a program in them, of this build."""
    return [path for path in (DEB, ARCHIVE, ZIP, WEB_ZIP) if path]


def windows_manifests():
    """Scoop's manifest and winget's four of the zip, beside it, by name."""
    if not ZIP:
        return {}
    names = ["primi.json"] + [
        "%s%s.yaml" % (IDENTIFIER, suffix)
        for suffix in ("", ".installer", ".locale.en-US", ".locale.it-IT")
    ]
    return {name: os.path.join(os.path.dirname(ZIP), name) for name in names}


def release_files():
    """Every release file of this build, bills of materials and manifests
    included."""
    programs = program_files()
    return (
        programs
        + [path + ".cdx.json" for path in programs]
        + [path for path in (SOURCE, glibc_source()) if path]
        + list(windows_manifests().values())
    )


def glibc_source():
    """Debian's package of the sources of glibc, where this build has it."""
    if not WITH_GLIBC_SOURCE:
        return None
    return os.path.join(os.path.dirname(ARCHIVE), "glibc-source_%s_all.deb" % debian_glibc())


def debian_glibc():
    """The version of Debian's glibc on this machine, which multiarch
    installs for every architecture alike."""
    architecture = run("dpkg", "--print-architecture").decode().strip()
    return run("dpkg-query", "-W", "-f=${source:Version}", "libc6-dev:" + architecture).decode()


class Unpacked(unittest.TestCase):
    def unpack(self, *command):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        run(*command, folder.name)
        return folder.name

    def assert_dialogue(self, command, newline=b"\n"):
        result = run_without_terminal(command, b"10\n")
        assert_output(result.stdout, piped_output(10, [1, 2, 3, 5, 7], newline))
        self.assertEqual(result.returncode, 0)

    def assert_machine(self, program):
        """Checks that program is built for MACHINE, and returns what file(1) says of it."""
        description = run("file", "-b", program).decode()
        self.assertIn(ROW["byte_order"], description)
        self.assertIn(ROW["file"], description)
        return description

    def assert_no_comment_section(self, program):
        """The compilers' version strings are left out of a Linux program."""
        sections = run("readelf", "-W", "-S", program).decode()
        self.assertIn(".text", sections)
        self.assertNotIn(".comment", sections)

    def assert_notices(self, path, needed):
        """The notices of the libraries a static program carries: each named
        with the Debian package and source package it came from, and the
        licence texts they refer to."""
        with open(path, "rb") as notices:
            text = notices.read()
        for words in needed:
            self.assertTrue(words in text, "%r not in %s" % (words, path))

    def assert_manual_page_renders(self, path):
        result = subprocess.run(
            ["man", "--warnings", "-l", path],
            capture_output=True,
            env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"),
            timeout=TIMEOUT,
            check=True,
        )
        self.assertEqual(result.stderr, b"")
        self.assertIn(b"primi", result.stdout)


@unittest.skipUnless(DEB, "no Debian package in this build")
class DebianPackage(Unpacked):
    def setUp(self):
        self.root = self.unpack("dpkg-deb", "-x", DEB)
        self.program = os.path.join(self.root, "usr/bin/primi")

    def test_the_installed_program_runs_the_dialogue(self):
        self.assert_dialogue(EMULATOR + [self.program])

    def test_the_program_is_dynamic_and_stripped(self):
        description = self.assert_machine(self.program)
        self.assertIn("dynamically linked", description)
        self.assertIn(" stripped", description)
        self.assert_no_comment_section(self.program)

    def test_manual_pages_render(self):
        for page in ("usr/share/man/man1/primi.1.gz", "usr/share/man/it/man1/primi.1.gz"):
            with self.subTest(page=page):
                self.assert_manual_page_renders(os.path.join(self.root, page))

    def test_copyright_and_changelog(self):
        for document in ("copyright", "changelog.gz"):
            self.assertTrue(
                os.path.isfile(os.path.join(self.root, "usr/share/doc/primi", document))
            )

    def test_control_fields(self):
        fields = {
            name: run("dpkg-deb", "-f", DEB, name).decode().strip()
            for name in (
                "Package",
                "Version",
                "Architecture",
                "Section",
                "Priority",
                "Maintainer",
                "Homepage",
                "Depends",
                "Description",
            )
        }
        self.assertEqual(fields["Package"], "primi")
        self.assertEqual(
            os.path.basename(DEB), "primi_%s_%s.deb" % (fields["Version"], fields["Architecture"])
        )
        self.assertIn("libc6", fields["Depends"])
        self.assertIn("libstdc++6", fields["Depends"])
        self.assertEqual(fields["Maintainer"], os.environ["PRIMI_MAINTAINER"])
        self.assertEqual(fields["Homepage"], os.environ["PRIMI_HOMEPAGE"])
        for name, value in fields.items():
            with self.subTest(field=name):
                self.assertTrue(value)

    @unittest.skipUnless(
        "-mbranch-protection=standard" in ROW.get("flags", ""),
        "return addresses are signed only where the machine's flags ask for it",
    )
    def test_return_addresses_are_signed(self):
        code = run(os.environ["OBJDUMP"], "-d", self.program).decode()
        self.assertIn("paciasp", code)

    def test_lintian_is_quiet(self):
        # Every tag, down to the pedantic and experimental ones.
        result = subprocess.run(
            [
                "lintian",
                "--pedantic",
                "--display-info",
                "--display-experimental",
                "--fail-on",
                "error,warning,info,pedantic,experimental",
                "--no-tag-display-limit",
                DEB,
            ],
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )
        tags = [line for line in result.stdout.decode().splitlines() if line[:2] != "N:"]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())


@unittest.skipUnless(ARCHIVE, "no portable archive in this build")
class PortableArchive(Unpacked):
    def setUp(self):
        root = self.unpack("tar", "-xzf", ARCHIVE, "-C")
        self.folder = os.path.join(root, os.path.basename(ARCHIVE)[: -len(".tar.gz")])
        self.program = os.path.join(self.folder, "primi")
        self.notices = os.path.join(self.folder, "THIRD-PARTY-NOTICES.txt")

    def test_one_folder_named_for_the_machine(self):
        self.assertTrue(os.path.basename(self.folder).endswith("-linux-" + MACHINE))
        self.assertEqual(
            sorted(os.listdir(self.folder)),
            [
                "LEGGIMI.txt",
                "LICENSE",
                "README.txt",
                "THIRD-PARTY-NOTICES.txt",
                "primi",
                "primi.1",
                "primi.it.1",
            ],
        )

    def test_texts_for_this_machine(self):
        # Its user's, in English and Italian: for this machine, with the key
        # that the sums are signed with, every placeholder filled, and the
        # project's Italian page named.
        for name, machine in (("README.txt", b"for Linux on "), ("LEGGIMI.txt", b"per Linux su ")):
            with self.subTest(text=name), open(os.path.join(self.folder, name), "rb") as readme:
                text = readme.read()
                self.assertIn(machine + MACHINE.encode(), text)
                self.assertIn(b"minisign -Vm SHA256SUMS -P " + signing_key(), text)
                self.assertIn(ITALIAN_PAGE, text)
                self.assertNotIn(b"@", text)

    def test_notices_of_the_libraries_linked_in(self):
        self.assert_notices(
            self.notices,
            [
                b"libstdc++.a, from libstdc++",
                b"GCC Runtime Library Exception",
                b"Rebuild: unpack primi-",
                b"Relink with a library of your own",
            ],
        )
        with open(self.notices, "rb") as text:
            notices = text.read()
        if not STATIC_GLIBC:
            self.assertNotIn(b"libc.a", notices)
            return
        # Debian's glibc of today, for this machine through multiarch,
        # whose sources the release holds, never the cross compiler's.
        glibc = debian_glibc().encode()
        self.assert_notices(
            self.notices,
            [
                b"libc.a, from libc6-dev:",
                b"; source package glibc " + glibc + b"\n",
                b"GNU Lesser General Public License",
                b"glibc-source_" + glibc + b"_all.deb",
            ],
        )
        self.assertNotIn(b"cross-toolchain-base", notices)

    def test_how_the_program_is_linked(self):
        description = self.assert_machine(self.program)
        self.assert_no_comment_section(self.program)
        if STATIC_GLIBC:
            # A static PIE, where the C library makes one, is loaded at a
            # random address; file(1) calls it static-pie.
            if os.environ.get("STATIC_PIE"):
                self.assertIn("static-pie linked", description)
            else:
                self.assertIn("statically linked", description)
            return
        # It needs the system's glibc and nothing else.
        self.assertIn("dynamically linked", description)
        needed = [
            line.split(b"[")[1].rstrip(b"]")
            for line in run("readelf", "-d", self.program).splitlines()
            if b"(NEEDED)" in line
        ]
        self.assertIn(b"libc.so.6", needed)
        # The README promises it runs with glibc 2.36 or newer.
        versions = re.findall(rb"GLIBC_(\d+)\.(\d+)", run("readelf", "-V", self.program))
        self.assertLessEqual(max((int(major), int(minor)) for major, minor in versions), (2, 36))
        for library in needed:
            self.assertRegex(library, rb"^(libc\.so\.6|libm\.so\.6|ld[-\w]*\.so\.[123])$")

    def test_the_program_runs_the_dialogue(self):
        self.assert_dialogue(EMULATOR + [self.program])

    def test_manual_pages_render(self):
        for page in ("primi.1", "primi.it.1"):
            with self.subTest(page=page):
                self.assert_manual_page_renders(os.path.join(self.folder, page))


# The Windows zip's user texts and manuals, and the words each must hold:
# the first minute (the short start, the folder that "Extract All" makes,
# how to open a terminal there), SmartScreen and the way past it, the mark
# and how to clear it, Smart App Control, a false positive, what a student
# and a teacher meet, and how to remove primi, each as that Windows names it.
ZIP_TEXT_WORDS = {
    "README.txt": [
        "In short",
        "Extract All",
        "Open in Terminal",
        "More info",
        "Run anyway",
        "Unblock",
        "Smart App Control",
        "false positive",
        "1.000 is 1",
        "square of the limit",
        "Ctrl+C stops",
        "64-bit",
        "AppLocker",
        "blocked by your system administrator",
        "needs an administrator",
        "winget is often turned off",
        "open a new terminal",
        "scoop bucket add",
        "How to remove it",
        "Delete the folder",
    ],
    "LEGGIMI.txt": [
        "In breve",
        "Estrai tutto",
        "Apri nel Terminale",
        "Ulteriori informazioni",
        "Esegui comunque",
        "Sblocca",
        "Controllo intelligente delle app",
        "falso positivo",
        "1.000 vale 1",
        "quadrato del",
        "Ctrl+C ferma",
        "64 bit",
        "AppLocker",
        "bloccata dall'amministratore di sistema",
        "diritti di amministratore",
        "winget è spesso disattivato",
        "apri un nuovo terminale",
        "scoop bucket add",
        "Come eliminarlo",
        "Elimina la cartella",
    ],
    "MANUAL.txt": [
        "NAME",
        ".\\primi.exe",
        "CONIN$",
        "Ctrl+Break",
        "0xC000013A",
        "Terminate batch job (Y/N)?",
    ],
    "MANUALE.txt": [
        "NOME",
        ".\\primi.exe",
        "CONIN$",
        "Ctrl+Interr",
        "0xC000013A",
        "Terminare il processo batch (S/N)?",
    ],
}
# What only a POSIX system has, which no text of the zip may send a Windows
# user to.
POSIX_ONLY = [
    "/dev/tty",
    "setsid",
    " fg",
    "kill(1)",
    "factor(1)",
    "stty",
    "termios",
    "SIGINT",
    "$ echo",
    "echo 30 | primi",
]
# What each shell refuses of a command of the texts: PowerShell runs
# nothing from the current folder without .\ before it, and takes no <
# redirection; cmd knows no PowerShell cmdlet.
SHELL_REFUSES = {
    "PowerShell": [re.compile(rb"(?<![\\\w.-])primi\.exe"), re.compile(rb"\s<\s")],
    "cmd": [re.compile(rb"\b(Get-\w+|Select-String|Unblock-File)\b")],
}
# A line of a text that a shell runs, not a screen's line.
COMMAND = re.compile(rb"primi\.exe|^(Get-|Select-String|Unblock-File|for /f|minisign|winget|scoop)")
# How each text starts primi: the user's texts alike, and the manuals.
STARTS_IN_USER_TEXTS = [b".\\primi.exe", b"echo 30 | .\\primi.exe"]
STARTS_IN_USER_TEXTS += [b"Get-Content numero.txt | .\\primi.exe", b"primi.exe < numero.txt"]
STARTS_IN_MANUALS = [b"echo 30 | .\\primi.exe", b"Get-Content numero.txt | .\\primi.exe"]
STARTS_IN_MANUALS += [b"primi.exe < numero.txt", b".\\primi.exe > primi.txt"]
STARTS_OF_PRIMI = {
    "README.txt": STARTS_IN_USER_TEXTS,
    "LEGGIMI.txt": STARTS_IN_USER_TEXTS,
    "MANUAL.txt": STARTS_IN_MANUALS,
    "MANUALE.txt": STARTS_IN_MANUALS,
}
# How the texts name each shell before its commands.
SHELL_NAMES = {"PowerShell": b"PowerShell", "cmd": b"(cmd)"}
# The rows of the texts' table of files, whose columns two spaces part.
TABLE_ROW = re.compile(rb"\s+\S+(, \S+)?\s{2,}\S")


def indent(line):
    return len(line) - len(line.lstrip(b" "))


def command_blocks(text):
    """Each block of commands in a text of the zip, the lines four columns
    deeper than its paragraphs, with the shells that the sentence before
    them names, as (shells, commands, that sentence)."""
    lines = text.removeprefix(b"\xef\xbb\xbf").split(b"\r\n")
    body = collections.Counter(indent(line) for line in lines if line.strip()).most_common(1)
    command_indent = body[0][0] + 4
    blocks, paragraph, last_paragraph, commands = [], [], [], []
    for line in lines + [b""]:
        if line.strip() and indent(line) == command_indent and not TABLE_ROW.match(line):
            commands.append(line.strip())
            continue
        if commands:
            label = b" ".join(paragraph or last_paragraph).rsplit(b". ", 1)[-1]
            shells = [shell for shell, named in SHELL_NAMES.items() if named in label]
            blocks.append((shells, commands, label))
            commands, paragraph, last_paragraph = [], [], []
        if line.strip():
            paragraph.append(line.strip())
        elif paragraph:
            last_paragraph, paragraph = paragraph, []
    return blocks


@unittest.skipUnless(ZIP, "no Windows zip in this build")
class WindowsZip(Unpacked):
    def setUp(self):
        self.folder = self.unpack("unzip", "-q", ZIP, "-d")
        self.texts = {}
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".txt"):
                with open(os.path.join(self.folder, name), "rb") as text_file:
                    self.texts[name] = text_file.read()

    def text(self, name):
        """A text of the zip as the words of a test are: without its mark,
        and with every run of white space, a line end too, one space."""
        return " ".join(self.texts[name].removeprefix(b"\xef\xbb\xbf").decode().split())

    def test_static_program_and_notices(self):
        self.assertEqual(
            sorted(os.listdir(self.folder)),
            [
                "LEGGIMI.txt",
                "LICENSE.txt",
                "MANUAL.txt",
                "MANUALE.txt",
                "README.txt",
                "THIRD-PARTY-NOTICES.txt",
                "primi.exe",
            ],
        )
        self.assert_notices(
            os.path.join(self.folder, "THIRD-PARTY-NOTICES.txt"),
            [
                b"libstdc++.a, from g++-mingw-w64",
                b"GCC Runtime Library Exception",
                b"libssp.a, from gcc-mingw-w64-x86-64",
                # winpthreads, and the runtime, each named, though they
                # come from the same package.
                b"libpthread.a, from mingw-w64-x86-64-dev",
                b"libmingw32.a, from mingw-w64-x86-64-dev",
                b"libmingwex.a, from mingw-w64-x86-64-dev",
            ],
        )
        program = os.path.join(self.folder, "primi.exe")
        imports = [
            line.split(b":")[1].strip().lower()
            for line in run("x86_64-w64-mingw32-objdump", "-p", program).splitlines()
            if b"DLL Name:" in line
        ]
        for runtime in (b"libstdc++-6.dll", b"libgcc_s_seh-1.dll", b"libwinpthread-1.dll"):
            self.assertNotIn(runtime, imports)
        self.assertIn(b"kernel32.dll", imports)
        self.assert_version_information(program)
        self.assert_dialogue([*WINE, program], b"\r\n")

    def test_files_at_the_top_in_the_folder_the_texts_name(self):
        # "Extract All" makes a folder named as the zip is; the files must
        # stand in it, not in a folder inside it, where the texts send the
        # reader.
        with zipfile.ZipFile(ZIP) as archive:
            names = archive.namelist()
        self.assertIn("primi.exe", names)
        self.assertEqual([name for name in names if "/" in name], [])
        folder = os.path.basename(ZIP)[: -len(".zip")]
        for name in ("README.txt", "LEGGIMI.txt"):
            with self.subTest(text=name):
                self.assertIn(
                    "the folder %s" % folder if name == "README.txt" else "la cartella %s" % folder,
                    self.text(name),
                )

    def test_texts_hold_their_words(self):
        for name, words in ZIP_TEXT_WORDS.items():
            with self.subTest(text=name):
                text = self.text(name)
                for needed in words:
                    self.assertIn(needed, text)
                self.assertNotIn("@", text)
                self.assertNotIn("\x08", text)  # no overstrikes
                self.assertNotIn("\x1b", text)
                if name.startswith(("README", "LEGGIMI")):
                    self.assertIn(ITALIAN_PAGE.decode(), text)
                    self.assertIn("minisign -Vm SHA256SUMS -P " + signing_key().decode(), text)
                    self.assertIn("Unblock-File .\\%s" % os.path.basename(ZIP), text)

    def test_texts_send_no_one_to_posix_commands(self):
        for name in ZIP_TEXT_WORDS:
            with self.subTest(text=name):
                for posix in POSIX_ONLY:
                    self.assertNotIn(posix, self.text(name))

    def test_each_command_as_its_shells_take_it(self):
        for name in ZIP_TEXT_WORDS:
            blocks = [
                block
                for block in command_blocks(self.texts[name])
                if any(COMMAND.search(command) for command in block[1])
            ]
            with self.subTest(text=name):
                commands = [command for _, block, _ in blocks for command in block]
                # The ways the texts start primi, each in its shell's form.
                for needed in STARTS_OF_PRIMI[name]:
                    self.assertIn(needed, commands)
            for shells, block, label in blocks:
                with self.subTest(text=name, commands=block):
                    self.assertTrue(shells, "no shell named before them: %r" % label)
                    for shell in shells:
                        for command in block:
                            for refused in SHELL_REFUSES[shell]:
                                self.assertIsNone(refused.search(command), (shell, command))

    def test_the_sum_is_compared_by_a_command(self):
        digest = "Select-String (Get-FileHash .\\%s).Hash .\\SHA256SUMS" % os.path.basename(ZIP)
        for name in ("README.txt", "LEGGIMI.txt"):
            with self.subTest(text=name):
                self.assertIn(digest, self.text(name))
                self.assertIn(
                    "certutil -hashfile %s SHA256" % os.path.basename(ZIP), self.text(name)
                )

    def test_line_ends_and_byte_order_marks(self):
        # Notepad of old Windows shows a text whole only with CRLF;
        # PowerShell 5.1 reads UTF-8 as UTF-8 only behind a byte-order mark.
        for name, text in self.texts.items():
            with self.subTest(text=name):
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
                marked = text.startswith(b"\xef\xbb\xbf")
                self.assertEqual(marked, not text.isascii())
                self.assertEqual(text.count(b"\xef\xbb\xbf"), 1 if marked else 0)
        for name in ("LEGGIMI.txt", "MANUALE.txt"):
            self.assertTrue(self.texts[name].startswith(b"\xef\xbb\xbf"), name)

    def assert_version_information(self, program):
        """What Properties, Details shows of primi.exe."""
        try:
            import pefile
        except ImportError:
            skip_for_want_of(self, "needs pefile (apt-get install python3-pefile)")
        image = pefile.PE(program)
        strings = {}
        for info in image.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    strings.update(table.entries)
        with open(os.path.join(ROOT, "LICENSE"), "rb") as licence:
            copyright_line = licence.readline().strip()
        self.assertEqual(
            strings,
            {
                b"ProductName": b"primi",
                b"ProductVersion": VERSION.encode(),
                b"FileVersion": VERSION.encode(),
                b"FileDescription": MANUAL_SUMMARY.encode(),
                b"InternalName": b"primi",
                b"OriginalFilename": b"primi.exe",
                b"LegalCopyright": copyright_line,
            },
        )
        major, minor, patch = (int(part) for part in VERSION.split("."))
        fixed = image.VS_FIXEDFILEINFO[0]
        self.assertEqual(
            (fixed.FileVersionMS, fixed.FileVersionLS), (major << 16 | minor, patch << 16)
        )


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


# The forms that winget's manifest schemas of version 1.28.0 give the fields
# these manifests use, and that Scoop's schema gives its own.
# The web page's own files, which name no address outside its folder but
# the links a reader may follow: everything the page asks for is beside it.
WEB_PAGE_FILES = ["index.html", "page.js", "console.js", "worker.js"]
# How the page's files name another: HTML's src and href, a module's
# import, and a fetch.
NAMED_FILE = re.compile(rb'(?:src|href)="([^"]+)"|from "\./([^"]+)"|fetch\("([^"]+)"\)')


@unittest.skipUnless(WEB_ZIP, "no web page's zip in this build")
class WebZip(Unpacked):
    def setUp(self):
        self.folder = self.unpack("unzip", "-q", WEB_ZIP, "-d")

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as file:
            return file.read()

    def test_page_at_the_top_with_all_it_names(self):
        names = sorted(os.listdir(self.folder))
        self.assertEqual(
            names,
            sorted(
                WEB_PAGE_FILES
                + ["LICENSE", "THIRD-PARTY-NOTICES.txt", "addon-fit.js", "xterm.js"]
                + ["xterm.css", "primi.wasm"]
            ),
        )
        for name in WEB_PAGE_FILES:
            with self.subTest(file=name):
                # Nothing it loads is outside its folder; a link that a
                # reader may follow is no load.
                text = re.sub(rb'<a href="https://[^"]*">', b"", self.read(name))
                self.assertNotIn(b"://", text)
                for named in NAMED_FILE.findall(text):
                    target = next(part for part in named if part).decode()
                    if not target.startswith("data:"):
                        self.assertIn(target, names)
        self.assertEqual(self.read("primi.wasm")[:4], b"\0asm")

    def test_notices_of_what_the_page_carries(self):
        self.assert_notices(
            os.path.join(self.folder, "THIRD-PARTY-NOTICES.txt"),
            [
                b"libc.a, from wasi-libc",
                b"libc++.a, from libc++-14-dev-wasm32",
                b"LLVM Exceptions to the Apache 2.0 License",
                b"@xterm/xterm 6.0.0, from npm's registry",
                b"Copyright (c) 2017-2019, The xterm.js authors",
            ],
        )


WINGET_SEGMENT = r"[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}"
WINGET_FORMS = {
    "PackageIdentifier": r"%s(\.%s){1,7}" % (WINGET_SEGMENT, WINGET_SEGMENT),
    "PackageVersion": r"[^\\/:*?\"<>|\x01-\x1f]{1,128}",
    "Locale": r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*",
    "Url": r"[Hh][Tt][Tt][Pp][Ss]?://.+",
    "Sha256": r"[A-Fa-f0-9]{64}",
}
# Each kind's required fields, and the lengths its text fields must keep.
WINGET_REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher"]
    + ["PackageName", "License", "ShortDescription"],
    "locale": ["PackageIdentifier", "PackageVersion", "PackageLocale"],
}
WINGET_LENGTHS = {
    "Publisher": (2, 256),
    "PackageName": (2, 256),
    "License": (3, 512),
    "ShortDescription": (3, 256),
}
SCOOP_FORMS = {
    "version": r"[\w.\-+_]+",
    "hash": r"[a-fA-F0-9]{64}|(sha1|sha256|sha512|md5):[a-fA-F0-9]{32,128}",
}
SCOOP_FIELDS = {
    "version",
    "description",
    "homepage",
    "license",
    "architecture",
    "bin",
    "checkver",
    "autoupdate",
}
# The fields that a winget locale gives beyond the required ones, each an
# address; and the limits of its tags.
WINGET_URLS = ["PackageUrl", "PublisherUrl", "PublisherSupportUrl", "LicenseUrl", "ReleaseNotesUrl"]
WINGET_TAGS = (16, 1, 40)


@unittest.skipUnless(ZIP, "no Windows zip in this build")
class WindowsManifests(unittest.TestCase):
    """Scoop's and winget's manifests of the zip, each with the fields and
    forms that its published schema asks for, the zip's download address on
    the release page and its sum."""

    def setUp(self):
        self.url = "%s/releases/download/v%s/%s" % (HOMEPAGE, VERSION, os.path.basename(ZIP))
        with zipfile.ZipFile(ZIP) as archive:
            self.entries = archive.namelist()

    def assert_form(self, form, value, field):
        self.assertIsInstance(value, str, field)
        self.assertRegex(value, "^(%s)$" % form, field)

    def test_scoop(self):
        path = windows_manifests()["primi.json"]
        with open(path) as file:
            text = file.read()
        manifest = json.loads(text)
        # Four spaces, as the buckets indent their manifests.
        self.assertEqual(text, json.dumps(manifest, indent=4) + "\n")
        self.assertLessEqual({"version", "homepage", "license"}, set(manifest))
        self.assertLessEqual(set(manifest), SCOOP_FIELDS, "fields Scoop's schema does not have")
        self.assert_form(SCOOP_FORMS["version"], manifest["version"], "version")
        self.assert_form(r"https://[^\s$]+", manifest["homepage"], "homepage")
        self.assertEqual(manifest["version"], VERSION)
        self.assertEqual(manifest["license"], "MIT")
        self.assertEqual(manifest["description"], MANUAL_SUMMARY)
        (only,) = manifest["architecture"].values()
        self.assertEqual(list(manifest["architecture"]), ["64bit"])
        self.assertEqual(only, {"url": self.url, "hash": sha256_of(ZIP)})
        self.assert_form(SCOOP_FORMS["hash"], only["hash"], "hash")
        self.assertIn(manifest["bin"], self.entries)
        # The next release, found and taken by Scoop itself: its version
        # from GitHub's releases, its zip at the same address, its sum from
        # its SHA256SUMS.
        self.assertEqual(manifest["checkver"], "github")
        self.assertTrue(HOMEPAGE.startswith("https://github.com/"))
        autoupdate = manifest["autoupdate"]
        self.assertEqual(
            autoupdate["architecture"]["64bit"]["url"].replace("$version", VERSION), self.url
        )
        self.assertNotIn(VERSION, autoupdate["architecture"]["64bit"]["url"])
        self.assertEqual(autoupdate["hash"], {"url": "$baseurl/SHA256SUMS"})

    def winget_manifests(self):
        """winget's manifests of the zip, by their kind and locale."""
        manifests = {}
        for name, path in windows_manifests().items():
            if name.endswith(".yaml"):
                with open(path) as file:
                    manifest = yaml.safe_load(file)
                manifests[manifest["ManifestType"], manifest.get("PackageLocale")] = manifest
        return manifests

    def test_winget_has_its_four_manifests_of_the_schemas(self):
        manifests = self.winget_manifests()
        self.assertEqual(
            sorted(manifests),
            [
                ("defaultLocale", "en-US"),
                ("installer", None),
                ("locale", "it-IT"),
                ("version", None),
            ],
        )
        for (kind, _), manifest in manifests.items():
            with self.subTest(manifest=kind):
                self.assertEqual(manifest["ManifestVersion"], "1.28.0")
                for field in WINGET_REQUIRED[kind]:
                    self.assertIn(field, manifest)
                self.assert_form(
                    WINGET_FORMS["PackageIdentifier"], manifest["PackageIdentifier"], "id"
                )
                self.assertEqual(manifest["PackageIdentifier"], IDENTIFIER)
                self.assert_form(
                    WINGET_FORMS["PackageVersion"], manifest["PackageVersion"], "version"
                )
                self.assertEqual(manifest["PackageVersion"], VERSION)
                for field in ("DefaultLocale", "PackageLocale"):
                    if field in manifest:
                        self.assert_form(WINGET_FORMS["Locale"], manifest[field], field)
                for field, (shortest, longest) in WINGET_LENGTHS.items():
                    if field in manifest:
                        self.assertTrue(shortest <= len(manifest[field]) <= longest, field)
        self.assertEqual(manifests["version", None]["DefaultLocale"], "en-US")

    def test_winget_locales_give_what_reviewers_ask(self):
        manifests = self.winget_manifests()
        for locale in ("defaultLocale", "en-US"), ("locale", "it-IT"):
            manifest = manifests[locale]
            with self.subTest(locale=locale[1]):
                self.assertEqual(manifest["Publisher"], IDENTIFIER.split(".")[0])
                for field in WINGET_URLS:
                    self.assert_form(WINGET_FORMS["Url"], manifest[field], field)
                most, shortest, longest = WINGET_TAGS
                self.assertLessEqual(len(manifest["Tags"]), most)
                self.assertEqual(len(set(manifest["Tags"])), len(manifest["Tags"]))
                for tag in manifest["Tags"]:
                    self.assertTrue(shortest <= len(tag) <= longest, tag)
                self.assertEqual(
                    manifest["ReleaseNotesUrl"], "%s/releases/tag/v%s" % (HOMEPAGE, VERSION)
                )
                # Only the default locale may give a moniker.
                self.assertEqual(
                    manifest.get("Moniker"), "primi" if locale[0] == "defaultLocale" else None
                )
        self.assertEqual(
            manifests["locale", "it-IT"]["ShortDescription"],
            "Elenca l'1 e i numeri primi fino a un limite",
        )

    def test_winget_installer_is_the_zip_with_a_portable_primi(self):
        installer = self.winget_manifests()["installer", None]
        self.assertEqual(installer["InstallerType"], "zip")
        self.assertEqual(installer["NestedInstallerType"], "portable")
        (nested,) = installer["NestedInstallerFiles"]
        self.assertEqual(nested["PortableCommandAlias"], "primi")
        self.assertEqual(nested["RelativeFilePath"], "primi.exe")
        self.assertIn(nested["RelativeFilePath"], self.entries)
        self.assertRegex(str(installer["ReleaseDate"]), r"^\d{4}-\d\d-\d\d$")
        (only,) = installer["Installers"]
        self.assertLessEqual({"Architecture", "InstallerUrl", "InstallerSha256"}, set(only))
        self.assertEqual(only["Architecture"], "x64")
        self.assert_form(WINGET_FORMS["Url"], only["InstallerUrl"], "InstallerUrl")
        self.assertEqual(only["InstallerUrl"], self.url)
        self.assert_form(WINGET_FORMS["Sha256"], only["InstallerSha256"], "InstallerSha256")
        self.assertEqual(only["InstallerSha256"].lower(), sha256_of(ZIP))


@unittest.skipUnless(ZIP, "no Windows zip in this build")
class Authenticode(unittest.TestCase):
    """packaging/release authenticode, with a certificate made for the test
    and its own CA: the signature holds against that CA, the signed program
    less its signature is the zip's own byte for byte, the rest of the zip
    is as it was, and SHA256SUMS and the manifests hold the new zip."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.release = os.path.join(self.folder, "release")
        os.mkdir(self.release)
        for path in [ZIP, *windows_manifests().values()]:
            shutil.copy(path, self.release)
        run(RELEASE, "sums", self.release)
        self.zip = os.path.join(self.release, os.path.basename(ZIP))

    def openssl(self, *args):
        run("openssl", *args)

    def certificate(self):
        """A PKCS#12 file of a code-signing certificate, and its CA's."""
        folder = self.folder
        path = functools.partial(os.path.join, folder)
        self.openssl(
            "req",
            "-x509",
            "-newkey",
            "rsa:2048",
            "-nodes",
            "-days",
            "2",
            "-subj",
            "/CN=test CA",
            "-addext",
            "basicConstraints=critical,CA:TRUE",
            "-addext",
            "keyUsage=critical,keyCertSign",
            "-keyout",
            path("ca.key"),
            "-out",
            path("ca.crt"),
        )
        self.openssl(
            "req",
            "-newkey",
            "rsa:2048",
            "-nodes",
            "-subj",
            "/CN=test signer",
            "-keyout",
            path("signer.key"),
            "-out",
            path("signer.csr"),
        )
        with open(path("signer.ext"), "w") as extensions:
            extensions.write("extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n")
        self.openssl(
            "x509",
            "-req",
            "-in",
            path("signer.csr"),
            "-CA",
            path("ca.crt"),
            "-CAkey",
            path("ca.key"),
            "-CAcreateserial",
            "-days",
            "2",
            "-extfile",
            path("signer.ext"),
            "-out",
            path("signer.crt"),
        )
        self.openssl(
            "pkcs12",
            "-export",
            "-inkey",
            path("signer.key"),
            "-in",
            path("signer.crt"),
            "-certfile",
            path("ca.crt"),
            "-passout",
            "pass:test password",
            "-out",
            path("signer.pfx"),
        )
        return path("signer.pfx"), path("ca.crt")

    def sign(self, **settings):
        environment = {
            name: value for name, value in os.environ.items() if not name.startswith("PRIMI_AUTH")
        }
        return subprocess.run(
            ["bash", RELEASE, "authenticode", self.release],
            capture_output=True,
            env=dict(environment, **settings),
            timeout=TIMEOUT,
            check=False,
        )

    def member(self, zip_path, name):
        with zipfile.ZipFile(zip_path) as archive:
            return archive.read(name)

    def test_without_a_certificate_it_fails_naming_the_variable(self):
        before = sha256_of(self.zip)
        done = self.sign()
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(b"PRIMI_AUTHENTICODE_PFX", done.stderr)
        self.assertEqual(sha256_of(self.zip), before)

    def folder_as_it_is(self):
        """Each file of the release folder, by name, with its sum."""
        return {
            name: sha256_of(os.path.join(self.release, name)) for name in os.listdir(self.release)
        }

    def test_a_signing_that_fails_says_why_in_one_line(self):
        pfx, _ = self.certificate()
        not_pkcs12 = os.path.join(self.folder, "not.pfx")
        with open(not_pkcs12, "w") as file:
            file.write("not a certificate")
        before = self.folder_as_it_is()
        for name, settings in (
            ("wrong password", {"PRIMI_AUTHENTICODE_PFX": pfx}),
            ("not PKCS#12", {"PRIMI_AUTHENTICODE_PFX": not_pkcs12}),
        ):
            with self.subTest(name):
                done = self.sign(PRIMI_AUTHENTICODE_PASSWORD="wrong", **settings)
                self.assertNotEqual(done.returncode, 0)
                said = done.stderr.decode(errors="replace").strip().splitlines()
                self.assertEqual(len(said), 1, said)
                self.assertIn("osslsigncode could not sign primi.exe", said[0])
                self.assertEqual(self.folder_as_it_is(), before)

    def test_signed_with_a_certificate(self):
        pfx, ca = self.certificate()
        done = self.sign(PRIMI_AUTHENTICODE_PFX=pfx, PRIMI_AUTHENTICODE_PASSWORD="test password")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        # Without a timestamp the signature lasts as long as the certificate.
        self.assertIn(b"warning: PRIMI_AUTHENTICODE_TIMESTAMP is not set", done.stderr)
        signed = os.path.join(self.folder, "signed.exe")
        with open(signed, "wb") as program:
            program.write(self.member(self.zip, "primi.exe"))
        verified = subprocess.run(
            ["osslsigncode", "verify", "-CAfile", ca, "-in", signed],
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )
        self.assertEqual(verified.returncode, 0, verified.stdout.decode(errors="replace"))
        unsigned = os.path.join(self.folder, "unsigned.exe")
        run("osslsigncode", "remove-signature", "-in", signed, "-out", unsigned)
        with open(unsigned, "rb") as program:
            self.assertEqual(program.read(), self.member(ZIP, "primi.exe"))
        with zipfile.ZipFile(ZIP) as built, zipfile.ZipFile(self.zip) as rewritten:
            for before, after in zip(built.infolist(), rewritten.infolist()):
                self.assertEqual(
                    (before.filename, before.date_time, before.external_attr),
                    (after.filename, after.date_time, after.external_attr),
                )
                if not before.filename.endswith(".exe"):
                    self.assertEqual(before.CRC, after.CRC, before.filename)
        # SHA256SUMS over the signed zip, as the README checks it.
        checked = subprocess.run(
            ["sha256sum", "--check", "--strict", "SHA256SUMS"],
            cwd=self.release,
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )
        self.assertEqual(checked.returncode, 0, checked.stdout)
        digest = sha256_of(self.zip)
        with open(os.path.join(self.release, "SHA256SUMS")) as sums:
            self.assertIn("%s  %s\n" % (digest, os.path.basename(ZIP)), sums.read())
        with open(os.path.join(self.release, "primi.json")) as scoop:
            self.assertEqual(json.load(scoop)["architecture"]["64bit"]["hash"], digest)
        with open(os.path.join(self.release, IDENTIFIER + ".installer.yaml")) as winget:
            self.assertEqual(
                yaml.safe_load(winget)["Installers"][0]["InstallerSha256"].lower(), digest
            )


@unittest.skipUnless(SOURCE, "no source tarball in this build")
class SourceTarball(Unpacked):
    def test_sources_alone_in_one_folder(self):
        root = self.unpack("tar", "-xJf", SOURCE, "-C")
        self.assertEqual(os.listdir(root), [os.path.basename(SOURCE)[: -len(".tar.xz")]])
        folder = os.path.join(root, os.listdir(root)[0])
        for name in (
            "CMakeLists.txt",
            "CMakePresets.json",
            "LICENSE",
            "src/main.cpp",
            "packaging/changelog",
            ".ci/run",
        ):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        for name in ("build", ".git"):
            self.assertFalse(os.path.exists(os.path.join(folder, name)), name)
        self.assertTrue(os.access(os.path.join(folder, ".ci/run"), os.X_OK))


@unittest.skipUnless(SOURCE, "no source tarball in this build")
@skip_unless(shutil.which("reuse"), "needs reuse (apt-get install reuse)")
class SourceLicences(Unpacked):
    def test_every_file_says_its_licence(self):
        root = self.unpack("tar", "-xJf", SOURCE, "-C")
        (top,) = os.listdir(root)
        run("reuse", "--root", os.path.join(root, top), "lint")


@unittest.skipUnless(OVERFLOWING_COPY, "no overflowing copy in this build")
class Hardening(unittest.TestCase):
    """The release's protection is in its programs, not only in its flags:
    a write past a buffer aborts, where the program runs (natively, under
    qemu, under wine)."""

    def copy(self, argument):
        runner = WINE or EMULATOR
        # Without its debugger, wine ends a program that traps with a status
        # of its own; the debugger, started for the trap, at times ended it
        # with status 0 on a busy machine.
        environment = dict(os.environ, WINEDLLOVERRIDES="winedbg.exe=d")
        return subprocess.run(
            [*runner, OVERFLOWING_COPY, argument],
            capture_output=True,
            env=environment,
            timeout=TIMEOUT,
            check=False,
        )

    def test_a_write_past_the_buffer_aborts(self):
        fits = self.copy("1234567")
        self.assertEqual((fits.returncode, fits.stdout.strip()), (0, b"1234567"))
        overflows = self.copy("x" * 64)
        self.assertNotEqual(overflows.returncode, 0)
        self.assertNotIn(b"x" * 64, overflows.stdout)
        # glibc says why; MinGW's libssp traps without a word.
        if not WINE:
            self.assertIn(b"*** buffer overflow detected ***", overflows.stderr)


@unittest.skipUnless(WITH_GLIBC_SOURCE, "no glibc sources in this build")
class GlibcSources(unittest.TestCase):
    def test_debian_sources_of_the_glibc_linked_in(self):
        fields = run("dpkg-deb", "-f", glibc_source(), "Package", "Version").decode()
        self.assertEqual(fields, "Package: glibc-source\nVersion: %s\n" % debian_glibc())
        contents = run("dpkg-deb", "-c", glibc_source()).decode()
        for path in ("./usr/src/glibc/glibc-2.36.tar.xz", "./usr/src/glibc/debian/patches/series"):
            self.assertIn(" " + path + "\n", contents)


CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sbom")


@skip_unless(
    shutil.which("node")
    and os.path.isdir(os.path.join(CHECKER, "node_modules", "@cyclonedx", "cyclonedx-library")),
    "needs CycloneDX's library: npm ci --prefix tests/package/sbom (apt-get install npm)",
)
class BillsOfMaterials(unittest.TestCase):
    """Each program's release file has a CycloneDX bill of materials beside
    it, which CycloneDX's own library finds valid against the published
    schema. The library and its dependencies are those that package-lock.json
    pins, installed beside validate.js by `npm ci`, as .ci/run does."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def validate(self, path):
        return subprocess.run(
            ["node", "validate.js", path],
            cwd=CHECKER,
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )

    def test_each_is_valid_and_names_what_is_linked(self):
        for release_file in program_files():
            with self.subTest(file=os.path.basename(release_file)):
                path = release_file + ".cdx.json"
                result = self.validate(path)
                self.assertEqual(result.returncode, 0, result.stdout.decode())
                with open(path) as file:
                    bom = json.load(file)
                primi = bom["metadata"]["component"]
                self.assertEqual(primi["licenses"], [{"license": {"id": "MIT"}}])
                self.assertIn(
                    "_%s_" % primi["version"], os.path.basename(release_file).replace("-", "_")
                )
                names = {component["name"]: component for component in bom["components"]}
                # Each file linked in, with the package it came from.
                files = {
                    file["name"]: component
                    for component in bom["components"]
                    for file in component.get("components", [])
                }
                if release_file == DEB:
                    self.assertIn("libc6", names)
                    self.assertIn("libstdc++6", names)
                elif release_file == WEB_ZIP:
                    self.assertIn("LLVM-exception", json.dumps(files["libc++.a"]))
                    self.assertEqual(files["libc.a"]["name"], "wasi-libc")
                    self.assertEqual(names["@xterm/xterm"]["purl"][:19], "pkg:npm/%40xterm/xt")
                else:
                    self.assertIn("GCC-exception-3.1", json.dumps(files["libstdc++.a"]))
                if release_file == ARCHIVE and STATIC_GLIBC:
                    self.assertIn("glibc " + debian_glibc(), json.dumps(files["libc.a"]))
                if release_file == ZIP:
                    self.assertEqual(files["libmingw32.a"]["supplier"]["name"], "MinGW-w64 project")
                    self.assertEqual(files["libstdc++.a"]["supplier"]["name"], "Debian")

    def test_each_names_the_minimum_elements(self):
        """What NTIA asks of every bill of materials: who wrote it, with
        what, and, for primi and every component, its supplier, name,
        version and a reference of its own."""
        for release_file in program_files():
            with self.subTest(file=os.path.basename(release_file)):
                with open(release_file + ".cdx.json") as file:
                    bom = json.load(file)
                metadata = bom["metadata"]
                primi = metadata["component"]
                self.assertEqual(primi["supplier"]["url"], [os.environ["PRIMI_HOMEPAGE"]])
                self.assertIn(
                    primi["supplier"]["contact"][0]["email"], os.environ["PRIMI_MAINTAINER"]
                )
                self.assertEqual(metadata["authors"], primi["supplier"]["contact"])
                (tool,) = metadata["tools"]["components"]
                self.assertEqual(
                    (tool["name"], tool["version"]), ("release_files.py", primi["version"])
                )
                every = list(bom["components"])
                for component in bom["components"]:
                    every += component.get("components", [])
                for component in every:
                    self.assertTrue(component["name"], component)
                    self.assertTrue(component["version"], component)
                    self.assertTrue(component["supplier"]["name"], component)
                references = ["primi"] + [component["bom-ref"] for component in every]
                self.assertEqual(len(references), len(set(references)))
                purls = [component["purl"] for component in every if "purl" in component]
                self.assertEqual(len(purls), len(set(purls)))
                if release_file == DEB:
                    # Each dependency at the version the package was built against.
                    architecture = run("dpkg-deb", "-f", DEB, "Architecture").decode().strip()
                    for component in bom["components"]:
                        if {"name": "primi:linked", "value": "dynamically"} in component[
                            "properties"
                        ]:
                            self.assertEqual(
                                component["version"],
                                run(
                                    "dpkg-query",
                                    "-W",
                                    "-f=${Version}",
                                    "%s:%s" % (component["name"], architecture),
                                ).decode(),
                            )

    def test_a_file_off_the_schema_fails(self):
        with open(program_files()[0] + ".cdx.json") as file:
            bom = json.load(file)
        bom["components"][0]["type"] = "program"
        broken = os.path.join(self.folder, "broken.cdx.json")
        with open(broken, "w") as file:
            json.dump(bom, file)
        result = self.validate(broken)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"must be equal to one of the allowed values", result.stdout)


@skip_unless(shutil.which("minisign"), "needs minisign (apt-get install minisign)")
class SignedChecksums(unittest.TestCase):
    """The release's own signing, with a throwaway key: the signature holds
    for the sums as made, and one changed byte, in a release file or in the
    sums, fails the check that the README gives."""

    PACKAGING = os.path.join(os.path.dirname(__file__), "..", "..", "packaging")
    SIGN_SUMS = os.path.join(PACKAGING, "sign_sums")
    RELEASE = os.path.join(PACKAGING, "release")

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.public_key = os.path.join(self.folder, "primi.pub")
        secret_key = os.path.join(self.folder, "primi.key")
        run("minisign", "-G", "-W", "-p", self.public_key, "-s", secret_key)
        with open(secret_key) as key:
            self.secret_key = key.read()
        self.names = [os.path.basename(path) for path in release_files()] + ["SHA256SUMS"]

    def summed_copy(self):
        """This build's release files with their SHA256SUMS, as the release
        gathers them."""
        copy = tempfile.mkdtemp(dir=self.folder)
        for path in release_files():
            shutil.copy(path, copy)
        run(self.RELEASE, "sums", copy)
        return copy

    def signed_copy(self):
        copy = self.summed_copy()
        subprocess.run(
            [self.SIGN_SUMS, copy, self.public_key],
            capture_output=True,
            env=dict(os.environ, MINISIGN_SECRET_KEY=self.secret_key),
            timeout=TIMEOUT,
            check=True,
        )
        return copy

    def check(self, folder):
        """The README's two commands; whether both passed."""
        signature = subprocess.run(
            ["minisign", "-V", "-p", self.public_key, "-m", "SHA256SUMS"],
            cwd=folder,
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )
        return signature.returncode == 0 and self.check_sums(folder)

    def check_sums(self, folder):
        sums = subprocess.run(
            ["sha256sum", "--check", "--strict", "SHA256SUMS"],
            cwd=folder,
            capture_output=True,
            timeout=TIMEOUT,
            check=False,
        )
        return sums.returncode == 0

    def test_signature_holds_and_one_changed_byte_breaks_it(self):
        self.assertTrue(self.check(self.signed_copy()))
        for name in self.names:
            with self.subTest(changed=name):
                copy = self.signed_copy()
                with open(os.path.join(copy, name), "r+b") as changed:
                    changed.seek(os.path.getsize(changed.name) // 2)
                    byte = changed.read(1)
                    changed.seek(-1, os.SEEK_CUR)
                    changed.write(bytes([byte[0] ^ 1]))
                self.assertFalse(self.check(copy))

    def test_sums_list_every_file_once(self):
        copy = self.summed_copy()
        with open(os.path.join(copy, "SHA256SUMS")) as sums:
            listed = [line.split("  ", 1)[1].rstrip("\n") for line in sums]
        self.assertEqual(listed, sorted(name for name in self.names if name != "SHA256SUMS"))
        self.assertTrue(self.check_sums(copy))

    def test_a_key_that_is_not_the_projects_fails_before_publishing(self):
        copy = self.summed_copy()
        result = subprocess.run(
            [self.SIGN_SUMS, copy],
            capture_output=True,
            env=dict(os.environ, MINISIGN_SECRET_KEY=self.secret_key),
            timeout=TIMEOUT,
            check=False,
        )
        self.assertNotEqual(result.returncode, 0)

    def test_signing_without_a_key_fails(self):
        result = subprocess.run(
            [self.SIGN_SUMS, self.folder],
            capture_output=True,
            env=dict(os.environ, MINISIGN_SECRET_KEY=""),
            timeout=TIMEOUT,
            check=False,
        )
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"MINISIGN_SECRET_KEY is empty", result.stderr)


if __name__ == "__main__":
    unittest.main()
