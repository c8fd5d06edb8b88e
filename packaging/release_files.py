"""Writes primi's release files from the folders that `cmake --install`
staged, the same bytes from the same sources whoever builds them, wherever
and whenever.

Every entry of an archive gets the time SOURCE_DATE_EPOCH, owner 0 and no
owner name, and a mode of 755 for folders and programs, 644 for the rest;
entries go in the order of their names, and compressed streams carry no
name or time of their own. Nothing is taken from the builder's umask, user,
time zone, locale or folder.

    release_files.py linked MAP COMPONENTS.json [NOTICES.txt LF|CRLF SOURCE REBUILD_COMMAND]
    release_files.py glibc-source COMPONENTS.json FOLDER [GIVEN.deb]
    release_files.py deb FOLDER CONTROL CHANGELOG OUT.deb
    release_files.py tar.gz FOLDER OUT.tar.gz
    release_files.py zip FOLDER OUT.zip
    release_files.py manual GROFF PAGE OUT.txt
    release_files.py windows-text IN.txt OUT.txt
    release_files.py manifests SOURCE_DIR ZIP VERSION HOMEPAGE
    release_files.py authenticode SOURCE_DIR ZIP VERSION HOMEPAGE
    release_files.py source SOURCE_DIR OUT.tar.xz
    release_files.py sources SOURCE_DIR FOLDER    (only the sources' files, into FOLDER)
    release_files.py sbom VERSION MAINTAINER HOMEPAGE COMPONENTS.json RELEASE_FILE OUT.cdx.json
"""

import calendar
import gzip
import hashlib
import io
import json
import lzma
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
import time
import uuid
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Every writer but authenticode's, which keeps the times of the zip it signs.
EPOCH = int(os.environ["SOURCE_DATE_EPOCH"]) if "SOURCE_DATE_EPOCH" in os.environ else None


def normal_mode(path):
    """755 for a folder or a program, 644 for any other file."""
    mode = os.lstat(path).st_mode
    return 0o755 if stat.S_ISDIR(mode) or mode & stat.S_IXUSR else 0o644


def entries(folder):
    """Every folder and file under folder, as paths relative to it, in order."""
    found = []
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            found.append(os.path.relpath(os.path.join(root, name), folder))
    return sorted(found)


def write_tar(stream, folder, names, top):
    """Writes the files named, relative to folder, as a tar under top/."""
    with tarfile.open(fileobj=stream, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name in names:
            path = os.path.join(folder, name)
            info = archive.gettarinfo(path, os.path.join(top, name))
            info.mtime = EPOCH
            info.mode = normal_mode(path)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if info.isreg():
                with open(path, "rb") as content:
                    archive.addfile(info, content)
            else:
                archive.addfile(info)


def write_tar_gz(folder, out):
    """A .tar.gz that unpacks into one folder named as the archive is."""
    top = os.path.basename(out)[: -len(".tar.gz")]
    with open(out, "wb") as file, gzip.GzipFile(
        filename="", mode="wb", compresslevel=9, fileobj=file, mtime=EPOCH
    ) as stream:
        write_tar(stream, folder, entries(folder), top)


def write_zip(folder, out):
    """A .zip whose files are at its top: Explorer's "Extract All" already
    makes them a folder named as the archive is. Its times are those of
    SOURCE_DATE_EPOCH in UTC: zip has no time zone."""
    date_time = time.gmtime(max(EPOCH, 315532800))[:6]  # zip's times begin in 1980
    with zipfile.ZipFile(out, "w") as archive:
        for name in entries(folder):
            path = os.path.join(folder, name)
            is_folder = os.path.isdir(path)
            info = zipfile.ZipInfo(name + ("/" if is_folder else ""), date_time)
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = (
                (stat.S_IFDIR if is_folder else stat.S_IFREG) | normal_mode(path)
            ) << 16
            if is_folder:
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as content:
                    archive.writestr(info, content.read(), compresslevel=9)


def windows_text(text):
    """A text as Windows' own tools show it right: CRLF line ends, which
    Notepad of old Windows needs, and, for a text beyond ASCII, a UTF-8
    byte-order mark, without which PowerShell 5.1's Get-Content reads it as
    the ANSI code page (è as Ã¨)."""
    text = text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return (b"\xef\xbb\xbf" if not text.isascii() else b"") + text


def write_windows_text(source, out):
    with open(source, "rb") as file:
        text = file.read()
    with open(out, "wb") as file:
        file.write(windows_text(text))


def write_manual(groff, page, out):
    """A manual page as the Windows zip carries it: plain UTF-8 text for
    Notepad, as windows_text() writes it, with the page's Windows sections
    (the register windows set) in place of its POSIX ones; no bold or
    underline by overstriking, no escape sequences, and no hyphenation,
    with English's rules, of the Italian page's words."""
    text = subprocess.run(
        [groff, "-man", "-Tutf8", "-P-cbou", "-rHY=0", "-rwindows=1", page],
        capture_output=True,
        check=True,
        env=dict(os.environ, LC_ALL="C.UTF-8"),
    ).stdout
    with open(out, "wb") as file:
        file.write(windows_text(text))


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def manual_summary(page):
    """The summary that a manual page's NAME line gives, as a sentence."""
    with open(page) as file:
        lines = file.read().splitlines()
    # NAME, or NOME, is a page's first section.
    first = next(index for index, line in enumerate(lines) if line.startswith(".SH "))
    summary = lines[first + 1].split(" \\- ", 1)[1]
    return summary[0].upper() + summary[1:]


def yaml_text(fields, indent=""):
    """A YAML mapping of strings, lists of mappings and lists of strings,
    every string quoted as JSON, which YAML reads as it is."""
    lines = []
    for key, value in fields.items():
        if isinstance(value, list):
            lines.append("%s%s:" % (indent, key))
            for item in value:
                if isinstance(item, str):
                    lines.append("%s- %s" % (indent, json.dumps(item, ensure_ascii=False)))
                    continue
                item_lines = yaml_text(item, indent + "  ").splitlines()
                item_lines[0] = indent + "- " + item_lines[0][len(indent) + 2 :]
                lines += item_lines
        else:
            lines.append("%s%s: %s" % (indent, key, json.dumps(value, ensure_ascii=False)))
    return "\n".join(lines) + "\n"


# What winget's search finds primi by, in each of its locales.
WINGET_TAGS = {
    "en-US": ["primes", "prime-numbers", "math", "education", "console"],
    "it-IT": ["numeri-primi", "matematica", "scuola", "console"],
}


def write_manifests(source_dir, zip_path, version, homepage):
    """Scoop's manifest of the zip, primi.json, and winget's, a version,
    an installer, an English default locale and an Italian locale, beside
    it: each with the zip's download address on the release page of
    homepage and its SHA-256. Scoop's also says how to find and take the
    next release by itself: its version from the project's GitHub releases,
    its zip by the same address, and its sum from that release's
    SHA256SUMS."""
    folder, zip_name = os.path.split(zip_path)
    releases = "%s/releases" % homepage
    url = "%s/download/v%s/%s" % (releases, version, zip_name)
    digest = sha256(zip_path)
    # The repository's owner publishes primi: winget's identifier is the
    # owner and the name, and its publisher the owner too.
    owner, name = homepage.rstrip("/").split("/")[-2:]
    with open(os.path.join(source_dir, "LICENSE")) as file:
        author = re.match(r"Copyright \d+ (.+)", file.readline()).group(1)
    summaries = {
        locale: manual_summary(os.path.join(source_dir, "man", page))
        for locale, page in (("en-US", "primi.1"), ("it-IT", "primi.it.1"))
    }
    scoop = {
        "version": version,
        "description": summaries["en-US"],
        "homepage": homepage,
        "license": "MIT",
        "architecture": {"64bit": {"url": url, "hash": digest}},
        "bin": "primi.exe",
        "checkver": "github",
        "autoupdate": {
            "architecture": {
                "64bit": {"url": url.replace(version, "$version")},
            },
            "hash": {"url": "$baseurl/SHA256SUMS"},
        },
    }
    with open(os.path.join(folder, "primi.json"), "w") as file:
        # Four spaces, as Scoop's buckets write their manifests.
        json.dump(scoop, file, indent=4)
        file.write("\n")
    identifier = "%s.%s" % (owner, name)
    common = {"PackageIdentifier": identifier, "PackageVersion": version}
    manifests = {
        "": dict(common, DefaultLocale="en-US", ManifestType="version"),
        ".installer": dict(
            common,
            InstallerType="zip",
            NestedInstallerType="portable",
            NestedInstallerFiles=[
                {"RelativeFilePath": "primi.exe", "PortableCommandAlias": "primi"}
            ],
            ReleaseDate=time.strftime("%Y-%m-%d", time.gmtime(EPOCH)),
            Installers=[
                {"Architecture": "x64", "InstallerUrl": url, "InstallerSha256": digest.upper()}
            ],
            ManifestType="installer",
        ),
    }
    # English is the default locale, Italian another; a moniker only the
    # default locale may give.
    for locale, kind in (("en-US", "defaultLocale"), ("it-IT", "locale")):
        manifests[".locale." + locale] = dict(
            common,
            PackageLocale=locale,
            Publisher=owner,
            PublisherUrl=homepage.rstrip("/").rsplit("/", 1)[0],
            PublisherSupportUrl="%s/issues" % homepage,
            Author=author,
            PackageName="primi",
            PackageUrl=homepage,
            License="MIT",
            LicenseUrl="%s/blob/v%s/LICENSE" % (homepage, version),
            ShortDescription=summaries[locale],
            **({"Moniker": "primi"} if kind == "defaultLocale" else {}),
            Tags=WINGET_TAGS[locale],
            ReleaseNotesUrl="%s/tag/v%s" % (releases, version),
            ManifestType=kind,
        )
    for suffix, fields in manifests.items():
        fields["ManifestVersion"] = "1.28.0"
        kind = fields["ManifestType"]
        with open(os.path.join(folder, identifier + suffix + ".yaml"), "w") as file:
            file.write(
                "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.1.28.0"
                ".schema.json\n" % kind
            )
            file.write(yaml_text(fields))


def sign_zip(source_dir, zip_path, version, homepage):
    """Signs the primi.exe inside the zip with osslsigncode, by the PKCS#12
    file that PRIMI_AUTHENTICODE_PFX names and the password in
    PRIMI_AUTHENTICODE_PASSWORD, timestamped by PRIMI_AUTHENTICODE_TIMESTAMP
    where that is set; writes the zip again with its entries as they were,
    and its manifests for it. A signing that fails says why in one line and
    leaves the folder as it was."""
    pfx = os.environ.get("PRIMI_AUTHENTICODE_PFX", "")
    if not pfx or not os.path.isfile(pfx):
        sys.exit(
            "PRIMI_AUTHENTICODE_PFX names no file (it is %r): give the PKCS#12 file of the"
            " certificate to sign primi.exe with" % pfx
        )
    if "PRIMI_AUTHENTICODE_PASSWORD" not in os.environ:
        sys.exit("PRIMI_AUTHENTICODE_PASSWORD is not set: give the PKCS#12 file's password")
    timestamp = os.environ.get("PRIMI_AUTHENTICODE_TIMESTAMP", "")
    global EPOCH
    with tempfile.TemporaryDirectory() as work:
        unpacked = os.path.join(work, "zip")
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(unpacked)
            for info in archive.infolist():
                os.chmod(os.path.join(unpacked, info.filename), (info.external_attr >> 16) & 0o777)
                EPOCH = calendar.timegm(info.date_time + (0, 0, 0))
        program = os.path.join(unpacked, "primi.exe")
        # The password goes through a file of the owner's alone, never on a
        # command line, which every user of the machine can read.
        password = os.path.join(work, "password")
        with open(os.open(password, os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
            file.write(os.environ["PRIMI_AUTHENTICODE_PASSWORD"])
        command = ["osslsigncode", "sign", "-pkcs12", pfx, "-readpass", password, "-h", "sha256"]
        command += ["-n", "primi", "-i", homepage]
        if timestamp:
            command += ["-ts", timestamp]
        signing = subprocess.run(
            command + ["-in", program, "-out", os.path.join(work, "primi.exe")],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            check=False,
        )
        if signing.returncode != 0:
            said = signing.stdout.decode(errors="replace").strip().splitlines()
            sys.exit(
                "osslsigncode could not sign primi.exe (a wrong password, a file that is not"
                " PKCS#12, or a timestamp server out of reach); it said: %s"
                % (said[0] if said else "nothing")
            )
        if not timestamp:
            print(
                "warning: PRIMI_AUTHENTICODE_TIMESTAMP is not set: the signature stops being"
                " valid when the certificate expires; name a timestamp server there to keep"
                " it valid",
                file=sys.stderr,
            )
        os.replace(os.path.join(work, "primi.exe"), program)
        os.chmod(program, 0o755)
        write_zip(unpacked, zip_path)
    write_manifests(source_dir, zip_path, version, homepage)


def write_deb(folder, control, changelog, out):
    """A Debian package of folder's tree, with the fields of the control
    file (a debian/control), the version of the changelog's top entry, its
    Depends computed from the program by dpkg-shlibdeps and its
    Installed-Size from the tree by dpkg-gencontrol, built by dpkg-deb,
    which takes its times from SOURCE_DATE_EPOCH."""
    with tempfile.TemporaryDirectory() as work:
        # The package's tree where dpkg's tools look for it.
        tree = os.path.join(work, "debian", "primi")
        shutil.copytree(folder, tree, symlinks=True)
        for name in entries(tree):
            path = os.path.join(tree, name)
            os.chmod(path, normal_mode(path))
            os.utime(path, (EPOCH, EPOCH))
        os.chmod(tree, 0o755)
        programs = [name for name in entries(tree) if name.startswith("usr/bin/")]

        shutil.copy(control, os.path.join(work, "debian", "control"))
        shutil.copy(changelog, os.path.join(work, "debian", "changelog"))
        debian = os.path.join(tree, "DEBIAN")
        os.mkdir(debian)
        subprocess.run(
            ["dpkg-shlibdeps", "--warnings=7"] + [os.path.join(tree, p) for p in programs],
            cwd=work,
            check=True,
            capture_output=True,
        )
        subprocess.run(
            ["dpkg-gencontrol", "-pprimi", "-P" + tree], cwd=work, check=True, capture_output=True
        )
        with open(os.path.join(debian, "md5sums"), "w") as md5sums:
            for name in entries(tree):
                path = os.path.join(tree, name)
                if os.path.isfile(path) and not name.startswith("DEBIAN/"):
                    with open(path, "rb") as content:
                        md5sums.write("%s  %s\n" % (hashlib.md5(content.read()).hexdigest(), name))
        for name in ("control", "md5sums"):
            os.chmod(os.path.join(debian, name), 0o644)
        os.chmod(debian, 0o755)
        subprocess.run(
            ["dpkg-deb", "--root-owner-group", "-Zxz", "--build", tree, out],
            check=True,
            capture_output=True,
        )


def ignored_by_git(source_dir):
    """Whether a file's path is one that the sources' .gitignore leaves
    out, as git reads it: a pattern with a slash before its end is taken
    from the top, one without it names a file or folder at any depth, and
    a trailing slash names only folders. .gitignore uses no other form, and
    one that it starts to use fails here rather than be read wrongly."""
    patterns = []
    with open(os.path.join(source_dir, ".gitignore")) as file:
        for line in file.read().splitlines():
            if not line or line.startswith("#"):
                continue
            if line.startswith("!") or any(sign in line for sign in "*?[\\"):
                sys.exit(".gitignore: source_files() does not read patterns like %r" % line)
            name = line.rstrip("/")
            patterns.append((name.lstrip("/"), "/" in name, line.endswith("/")))

    def ignored(path):
        parts = path.split("/")
        for name, from_top, folders_only in patterns:
            last = len(parts) - 1 if folders_only else len(parts)
            if from_top:
                if any("/".join(parts[: end + 1]) == name for end in range(last)):
                    return True
            elif name in parts[:last]:
                return True
        return False

    return ignored


def source_files(source_dir):
    """The files of the sources, and links: git's, in a git work tree; else,
    as in an unpacked source tarball, every file that .gitignore does not
    leave out (what a build, npm or Python left there), so that the same
    sources give the same list either way."""
    if os.path.exists(os.path.join(source_dir, ".git")):
        listed = subprocess.run(
            ["git", "-C", source_dir, "ls-files", "-z"], check=True, capture_output=True
        ).stdout
        return sorted(name.decode() for name in listed.split(b"\0") if name)
    ignored = ignored_by_git(source_dir)
    return [
        name
        for name in entries(source_dir)
        if not ignored(name)
        and (
            os.path.islink(os.path.join(source_dir, name))
            or not os.path.isdir(os.path.join(source_dir, name))
        )
    ]


def copy_sources(source_dir, into):
    """Copies only the files of the sources into the folder into, even where
    more is on disk; a link as a link, as git keeps it."""
    for name in source_files(source_dir):
        os.makedirs(os.path.join(into, os.path.dirname(name)), exist_ok=True)
        shutil.copy2(
            os.path.join(source_dir, name), os.path.join(into, name), follow_symlinks=False
        )


def write_source(source_dir, out):
    """The sources as a .tar.xz that unpacks into one folder named as it is."""
    top = os.path.basename(out)[: -len(".tar.xz")]
    with tempfile.TemporaryDirectory() as listed:
        copy_sources(source_dir, listed)
        tar = io.BytesIO()
        write_tar(tar, listed, entries(listed), top)
    with open(out, "wb") as file:
        file.write(lzma.compress(tar.getvalue(), preset=9))


def linked_paths(map_path):
    """The system's files that the link of a program took in, from its
    linker map, in the order the link loaded them: the archives that gave
    it members, and the start files."""
    with open(map_path, errors="replace") as lines:
        text = lines.read()
    if re.match(r"\s*Addr\s+Off\s+Size\s+Out\s+In\s+Symbol", text):
        # wasm-ld's map names each input where it places a piece of it:
        # ARCHIVE(MEMBER):(SYMBOL) or OBJECT:(SYMBOL).
        loaded = []
        for path in re.findall(r"\s(/[^\s(:]+\.(?:a|o))[(:]", text):
            path = os.path.realpath(path)
            if path not in loaded:
                loaded.append(path)
        return loaded
    members = set()
    loaded = []
    for line in text.splitlines():
        member = re.match(r"(/[^(]+\.a)\(", line)
        if member:
            members.add(os.path.realpath(member.group(1)))
        elif line.startswith("LOAD /"):
            path = os.path.realpath(line[len("LOAD ") :])
            if path not in loaded:
                loaded.append(path)
    return [path for path in loaded if path.endswith((".o", ".obj")) or path in members]


def dpkg_query(*args):
    return subprocess.run(["dpkg-query", *args], check=True, capture_output=True, text=True).stdout


def linked_libraries(map_path):
    """Each library a program carries, with the Debian package and source
    package it came from, as dpkg knows them."""
    libraries = []
    for path in linked_paths(map_path):
        owner = dpkg_query("-S", path)
        package = owner.split(": /")[0].split(",")[0].strip()
        fields = dpkg_query(
            "-W", "-f=${Version}\n${source:Package}\n${source:Version}\n${Built-Using}", package
        ).split("\n")
        version, source, source_version, built_using = (fields + [""] * 4)[:4]
        libraries.append(
            {
                "library": os.path.basename(path),
                "path": path,
                "package": package,
                "version": version,
                "source": source,
                "source_version": source_version,
                "built_using": built_using,
            }
        )
    return libraries


def glibc_version(libraries):
    """The version of Debian's glibc source package that a program's
    libraries came from, or None if it carries no part of glibc."""
    versions = {library["source_version"] for library in libraries if library["source"] == "glibc"}
    return versions.pop() if versions else None


def npm_package(folder):
    """A package of npm's that a release file carries as it is, from its
    folder as npm ci installed it from the lock file."""
    with open(os.path.join(folder, "package.json")) as file:
        package = json.load(file)
    return {
        "npm": package["name"],
        "version": package["version"],
        "licence": package["license"],
        "path": folder,
    }


def npm_notice(package):
    """The notice of a package of npm's, with its licence as it ships it."""
    with open(os.path.join(package["path"], "LICENSE"), encoding="utf-8") as file:
        return "\n\n==== %s %s, from npm's registry, as it is; licence %s\n\n%s" % (
            package["npm"],
            package["version"],
            package["licence"],
            file.read(),
        )


def notices(libraries, source, rebuild):
    """The copyright notices and licence texts that a static program owes
    the libraries it carries, each library named once with its packages,
    and those of the packages of npm's that the release file carries."""
    bundled = [library for library in libraries if "npm" in library]
    libraries = [library for library in libraries if "npm" not in library]
    glibc = glibc_version(libraries)
    text = (
        "primi's program is linked statically with parts of the libraries below,\n"
        "each under its own licence, as its copyright notice sets out. Each is\n"
        "named with the Debian package it came from and the source package and\n"
        "version that built it.\n\n"
        "primi's own sources are the release file %s.\n" % source
    )
    if glibc:
        text += (
            "The GNU C library's sources, as Debian built them (the upstream tarball\n"
            "and Debian's patches), are the release file glibc-source_%s_all.deb\n"
            "(`dpkg-deb -x` unpacks it, with the sources in usr/src/glibc).\n" % glibc
        )
    text += (
        "\nRebuild: unpack %s and run `%s`.\n"
        "Relink with a library of your own: configure with"
        " -DCMAKE_EXE_LINKER_FLAGS=-L<its folder>, and build.\n" % (source, rebuild)
    )
    # Each copyright file whole once, under the first library it covers.
    first_with = {}
    licences = []
    for library in libraries:
        # A cross package is built from the sources of the native one, which
        # it names in Built-Using.
        text += "\n\n==== %s, from %s %s; source package %s %s" % (
            library["library"],
            library["package"],
            library["version"],
            library["source"],
            library["source_version"],
        )
        if library["built_using"]:
            text += ", built from " + library["built_using"]
        text += "\n\n"
        documents = library["package"].partition(":")[0]
        with open("/usr/share/doc/%s/copyright" % documents, encoding="utf-8") as file:
            copyright = file.read()
        if copyright in first_with:
            text += "The same notice as that of %s above.\n" % first_with[copyright]
            continue
        first_with[copyright] = library["library"]
        # Debian's glibc notice names an old version in its first line; the
        # reader is told which one the program carries.
        named = re.match(
            r"This is the Debian prepackaged version of the GNU C Library version (\S+)\.",
            copyright,
        )
        upstream = library["source_version"].split("-")[0]
        if library["source"] == "glibc" and named and named.group(1) != upstream:
            text += (
                "(Debian's notice below names version %s, which its first line has not\n"
                "followed; the library linked in is glibc %s.)\n\n" % (named.group(1), upstream)
            )
        text += copyright
        for licence in re.findall(
            r"/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]", copyright
        ):
            # GPL and LGPL are links to the latest version's text, named on
            # its own too.
            licence = os.path.realpath(licence)
            if licence not in licences:
                licences.append(licence)
    for licence in licences:
        with open(licence, encoding="utf-8") as file:
            text += "\n\n==== %s\n\n%s" % (licence, file.read())
    if bundled:
        text += "\n\nThe page that runs the program carries these packages of npm's:"
    return text + "".join(npm_notice(package) for package in bundled)


def write_linked(
    map_path, components_out, notices_out=None, newline="LF", source="", rebuild="", *bundled
):
    """What a linked program carries of the system's libraries, read from
    the linker's map of it, and the packages of npm's in the folders
    bundled: COMPONENTS.json for its bill of materials, and, for a static
    program, the notices it owes them."""
    libraries = linked_libraries(map_path) + [npm_package(folder) for folder in bundled]
    with open(components_out, "w") as file:
        json.dump(libraries, file, indent=2)
        file.write("\n")
    if notices_out:
        text = notices(libraries, source, rebuild).encode()
        with open(notices_out, "wb") as file:
            # CRLF for the Windows zip, as its other texts are written.
            file.write(windows_text(text) if newline == "CRLF" else text)


def copy_glibc_source(components_path, folder, given=None):
    """Puts Debian's package of the sources of the glibc linked in into
    folder, as apt fetches and checks it against the signed package lists,
    or the copy a builder gives of it, and prints its path. glibc's licence
    asks that its sources come with a program that carries it."""
    with open(components_path) as file:
        version = glibc_version(json.load(file))
    name = "glibc-source_%s_all.deb" % version
    out = os.path.join(folder, name)
    if given:
        if os.path.basename(given) != name:
            sys.exit("%s is not the sources of the glibc linked in, %s" % (given, name))
        shutil.copyfile(given, out)
    elif subprocess.run(
        ["apt-get", "download", "-q", "glibc-source=" + version],
        cwd=folder,
        stdout=sys.stderr,
        check=False,
    ).returncode != 0 or not os.path.exists(out):
        sys.exit(
            "glibc-source %s, the sources of the glibc linked in, cannot be fetched. If the"
            " package lists are old: apt-get update. If Debian has a newer glibc: apt-get"
            " upgrade, and build again." % version
        )
    print(out)


# The licence of each Debian source package whose libraries a program
# carries, as an SPDX expression: the main licence of the parts linked in.
# The notices beside the program give each library's copyright file whole.
# A pattern covers a package's builds for every machine: Debian builds the
# cross toolchains' glibc (whose start files a program that uses the
# system's glibc carries) and GCC's runtime in cross-toolchain-base and
# gcc-N-cross, with -ports, -mipsen and the like for more machines.
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
LICENCES = [
    (r"glibc|cross-toolchain-base(-[a-z]+)?", "LGPL-2.1-or-later"),
    (r"gcc-\d+(-cross(-[a-z]+)?)?|gcc-mingw-w64", GCC_RUNTIME),
    (r"mingw-w64", "ZPL-2.1 AND MIT AND BSD-3-Clause"),
    (r"llvm-toolchain-\d+", "Apache-2.0 WITH LLVM-exception"),
    (r"wasi-libc", "CC0-1.0 AND MIT AND BSD-2-Clause AND BSD-3-Clause AND ISC AND Apache-2.0"),
]


def licence(source):
    """The SPDX expression of the Debian source package's licence."""
    for pattern, expression in LICENCES:
        if re.fullmatch(pattern, source):
            return expression
    sys.exit(
        "no licence is known for Debian's source package %s, whose library a program"
        " carries: add it to LICENCES in packaging/release_files.py" % source
    )


# Who supplies each part: the project for primi, and for what the program
# carries, whoever made the Debian package it came from, but for the
# MinGW-w64 project's own runtime; npm's registry for what the web page
# carries of it.
DEBIAN = {"name": "Debian", "url": ["https://www.debian.org/"]}
SUPPLIERS = {"mingw-w64": {"name": "MinGW-w64 project", "url": ["https://www.mingw-w64.org/"]}}
NPM = {"name": "npm", "url": ["https://www.npmjs.com/"]}


def project_supplier(maintainer, homepage):
    """primi's supplier, from the maintainer (Name <address>) and homepage."""
    name, address = re.fullmatch(r"(.+?) <(.+)>", maintainer).groups()
    return {"name": name, "url": [homepage], "contact": [{"name": name, "email": address}]}


def deb_purl(package, version, architecture=""):
    purl = "pkg:deb/debian/%s@%s" % (package, version.replace("+", "%2B"))
    return purl + ("?arch=" + architecture if architecture else "")


def deb_dependencies(path):
    """Each package that a Debian package depends on, with its Depends entry
    and the version of it that the package was built against: the one dpkg
    has here for the package's architecture, which dpkg-shlibdeps read."""
    fields = subprocess.run(
        ["dpkg-deb", "-f", path, "Depends", "Architecture"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    depends = re.search(r"^Depends: (.*)$", fields, re.MULTILINE).group(1)
    architecture = re.search(r"^Architecture: (.*)$", fields, re.MULTILINE).group(1)
    dependencies = []
    for entry in (entry.strip() for entry in depends.split(",")):
        package = entry.split()[0]
        version, source = dpkg_query(
            "-W", "-f=${Version}\n${source:Package}", "%s:%s" % (package, architecture)
        ).split("\n")
        dependencies.append(
            {
                "package": package,
                "entry": entry,
                "version": version,
                "source": source,
                "architecture": architecture,
            }
        )
    return dependencies


def library_components(linked):
    """One component for each Debian package whose files the link took in,
    with those files as components of their own inside it."""
    packages = {}
    for library in linked:
        if "npm" in library:
            packages[library["npm"]] = npm_component(library)
            continue
        package, _, architecture = library["package"].partition(":")
        purl = deb_purl(package, library["version"], architecture)
        supplier = SUPPLIERS.get(library["source"], DEBIAN)
        if purl not in packages:
            properties = [
                {"name": "primi:linked", "value": "statically"},
                {
                    "name": "debian:source",
                    "value": "%s %s" % (library["source"], library["source_version"]),
                },
            ]
            if library["built_using"]:
                properties.append({"name": "debian:built-using", "value": library["built_using"]})
            packages[purl] = {
                "type": "library",
                "bom-ref": purl,
                "name": package,
                "version": library["version"],
                "supplier": supplier,
                "licenses": [{"expression": licence(library["source"])}],
                "purl": purl,
                "properties": properties,
                "components": [],
            }
        packages[purl]["components"].append(
            {
                "type": "file",
                "bom-ref": "file:" + library["path"],
                "name": library["library"],
                "version": library["version"],
                "supplier": supplier,
                "properties": [{"name": "primi:path", "value": library["path"]}],
            }
        )
    return list(packages.values())


def npm_component(package):
    """The component of a package of npm's that a release file carries."""
    purl = "pkg:npm/%s@%s" % (package["npm"].replace("@", "%40"), package["version"])
    return {
        "type": "library",
        "bom-ref": purl,
        "name": package["npm"],
        "version": package["version"],
        "supplier": NPM,
        "licenses": [{"expression": package["licence"]}],
        "purl": purl,
        "properties": [{"name": "primi:carried", "value": "as it is"}],
    }


def dependency_components(release_file):
    """A component for each package that a Debian package depends on."""
    components = []
    for dependency in deb_dependencies(release_file):
        purl = deb_purl(dependency["package"], dependency["version"], dependency["architecture"])
        components.append(
            {
                "type": "library",
                "bom-ref": purl,
                "name": dependency["package"],
                "version": dependency["version"],
                "supplier": SUPPLIERS.get(dependency["source"], DEBIAN),
                "licenses": [{"expression": licence(dependency["source"])}],
                "purl": purl,
                "properties": [
                    {"name": "primi:linked", "value": "dynamically"},
                    {"name": "debian:depends", "value": dependency["entry"]},
                ],
            }
        )
    return components


def write_sbom(version, maintainer, homepage, components_path, release_file, out):
    """A CycloneDX 1.5 bill of materials of release_file: primi itself, each
    Debian package whose libraries the link of its program took in, as the
    link's map named them, with those files, and, for a Debian package, the
    packages it depends on, at the versions it was built against. Its
    serial number is derived from the file's name, and its time is
    SOURCE_DATE_EPOCH, so that the same sources give the same bytes."""
    with open(components_path) as file:
        linked = json.load(file)
    name = os.path.basename(release_file)
    components = library_components(linked)
    if name.endswith(".deb"):
        components += dependency_components(release_file)
    supplier = project_supplier(maintainer, homepage)
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": uuid.uuid5(uuid.NAMESPACE_URL, "primi:" + name).urn,
        "version": 1,
        "metadata": {
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(EPOCH)),
            "authors": supplier["contact"],
            "supplier": supplier,
            "tools": {
                "components": [
                    {
                        "type": "application",
                        "name": "release_files.py",
                        "version": version,
                        "description": "primi's writer of its release files",
                        "supplier": supplier,
                    }
                ]
            },
            "component": {
                "type": "application",
                "bom-ref": "primi",
                "name": "primi",
                "version": version,
                "supplier": supplier,
                "description": manual_summary(os.path.join(SOURCE_DIR, "man", "primi.1")),
                "licenses": [{"license": {"id": "MIT"}}],
                "purl": "pkg:generic/primi@" + version,
                "properties": [{"name": "primi:release-file", "value": name}],
            },
        },
        "components": components,
        "dependencies": [
            {"ref": "primi", "dependsOn": [component["bom-ref"] for component in components]}
        ]
        + [{"ref": component["bom-ref"]} for component in components],
    }
    with open(out, "w") as file:
        json.dump(bom, file, indent=2, sort_keys=True)
        file.write("\n")


def main(kind, *args):
    writers = {
        "linked": write_linked,
        "glibc-source": copy_glibc_source,
        "deb": write_deb,
        "tar.gz": write_tar_gz,
        "zip": write_zip,
        "manual": write_manual,
        "windows-text": write_windows_text,
        "manifests": write_manifests,
        "authenticode": sign_zip,
        "source": write_source,
        "sources": copy_sources,
        "sbom": write_sbom,
    }
    if EPOCH is None and kind not in ("authenticode", "sources"):
        sys.exit("SOURCE_DATE_EPOCH is not set: the release files take their times from it")
    writers[kind](*args)


if __name__ == "__main__":
    main(*sys.argv[1:])
