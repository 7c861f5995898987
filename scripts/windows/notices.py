#!/usr/bin/env python3
"""Writes NOTICES: the libraries the Windows program carries inside it, each with the version of
the Debian source package it is built from, its licence, its copyright lines and its licence
text, all read from Debian's copyright file of that package.

    notices.py [OUTPUT]      (default: NOTICES at the top of the tree)
    notices.py --check       fails when NOTICES is not true to the build: a library a recipe
                             builds is missing from the table or from NOTICES, or NOTICES
                             gives another version than the source package fetched

A library's copyright file and version come from its source package as build-deps.sh fetched
it (the .dsc and .debian.tar.* in AVANS_WINDOWS_SOURCES, by default ~/.cache/avans/
windows-sources), else from the installed Debian package named in the table (the toolchain's
runtime and the OCR data are those). The licences Debian keeps in /usr/share/common-licenses
are written once, at the end.
"""
import os
import re
import subprocess
import sys
import tarfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SOURCES = Path(os.environ.get("AVANS_WINDOWS_SOURCES",
                              Path.home() / ".cache/avans/windows-sources"))
COMMON = Path("/usr/share/common-licenses")

# name, source package, installed package, licence of what is shipped, and where the copyright
# file is not in Debian's machine-readable form, the parts of it that speak of what is shipped:
# for each, a pattern for its first line and one for the line after it.
LIBRARIES = [
    ("zlib", "libz-mingw-w64", "libz-mingw-w64-dev", "Zlib", None),
    ("SQLite", "sqlite3", "libsqlite3-dev", "public domain", None),
    ("{fmt}", "fmtlib", "libfmt-dev", "MIT", None),
    ("pugixml", "pugixml", "libpugixml-dev", "MIT", None),
    ("libdeflate", "libdeflate", "libdeflate-dev", "MIT", None),
    ("libzip", "libzip", "libzip-dev", "BSD-3-Clause",
     [(r"^Copyright:", r"^The Debian packaging")]),
    ("libsodium", "libsodium", "libsodium-dev", "ISC", None),
    ("PCRE2", "pcre2", "libpcre2-dev", "BSD-3-Clause with the PCRE2 exception", None),
    ("libxlsxwriter", "libxlsxwriter", "libxlsxwriter-dev", "BSD-2-Clause", None),
    ("curl (libcurl)", "curl", "libcurl4-openssl-dev", "curl (MIT-like)", None),
    ("JSON for Modern C++ (nlohmann-json)", "nlohmann-json3", "nlohmann-json3-dev", "MIT", None),
    ("ZXing-C++", "zxing-cpp", "libzxing-dev", "Apache-2.0", None),
    ("libjpeg-turbo", "libjpeg-turbo", "libjpeg62-turbo-dev", "IJG and BSD-3-Clause", None),
    ("libpng", "libpng1.6", "libpng-dev", "libpng", None),
    ("libwebp", "libwebp", "libwebp-dev", "BSD-3-Clause",
     [(r"^Copyright:", r"^The Debian packaging|^\s*Copyright \(C\) \d+ Jeff")]),
    ("libtiff", "tiff", "libtiff-dev", "libtiff (BSD-like)", None),
    ("Little CMS (lcms2)", "lcms2", "liblcms2-dev", "MIT", None),
    ("libexif", "libexif", "libexif-dev", "LGPL-2.1-or-later", None),
    ("libde265", "libde265", "libde265-dev", "LGPL-3.0-or-later", None),
    ("libheif", "libheif", "libheif-dev", "LGPL-3.0-or-later", None),
    ("Leptonica", "leptonlib", "libleptonica-dev", "BSD-2-Clause (Leptonica)",
     [(r"^Copyright:", r"(?!x)x")]),
    ("Tesseract OCR", "tesseract", "libtesseract-dev", "Apache-2.0", None),
    ("Tesseract's Russian and English data (rus, eng)", "tesseract-lang", "tesseract-ocr-rus",
     "Apache-2.0", None),
    ("libffi", "libffi", "libffi-dev", "MIT", None),
    ("libintl (GNU gettext)", "gettext", "gettext", "LGPL-2.1-or-later",
     [(r"^Copyright and license for the libintl library", r"^Copyright and license for")]),
    ("GLib", "glib2.0", "libglib2.0-dev", "LGPL-2.1-or-later", None),
    ("Expat", "expat", "libexpat1-dev", "MIT", None),
    ("pixman", "pixman", "libpixman-1-dev", "MIT", [(r"^The following", r"^-----|^The Debian")]),
    ("FreeType", "freetype", "libfreetype-dev", "FTL (FreeType Project Licence)", None),
    ("Fontconfig", "fontconfig", "libfontconfig-dev", "MIT-like (HPND)",
     [(r"^Copyright:", r"^The Debian")]),
    ("cairo", "cairo", "libcairo2-dev", "LGPL-2.1 or MPL-1.1 (LGPL-2.1 chosen)",
     [(r"^-{20,}", r"^On Debian systems")]),
    ("Poppler", "poppler", "libpoppler-dev", "GPL-2.0 or GPL-3.0 (GPL-3.0 chosen)", None),
    ("libvips", "vips", "libvips-dev", "LGPL-2.1-or-later", None),
    ("mingw-w64 runtime and winpthreads", "mingw-w64", "mingw-w64-x86-64-dev",
     "ZPL-2.1 and permissive licences (winpthreads: MIT and BSD-3-Clause)", None),
    ("GCC runtime: libstdc++, libgcc", "gcc-mingw-w64", "gcc-mingw-w64-x86-64-posix-runtime",
     "GPL-3.0-or-later with the GCC Runtime Library Exception, 3.1",
     [(r"^GCC is Copyright", r"^The libbacktrace library"),
      (r"^GCC RUNTIME LIBRARY EXCEPTION", r"^libquadmath/")]),
]

# Source packages the library build fetches for the tests alone.
NOT_SHIPPED = {
    "googletest": "the tests' framework",
    "openssl": "the tests' local TLS servers (the program's HTTPS is curl's Schannel)",
    "cpp-httplib": "the tests' local servers",
}

# Paragraphs of a machine-readable copyright file that name more of what is shipped than
# `Files: *` does.
EXTRA_FILES = {
    "mingw-w64": [r"mingw-w64-libraries/winpthreads/"],
    "gcc-mingw-w64": [],
}


# Files of other projects kept in the tree and shipped in the program folder on every system:
# name, where they come from, licence, and the licence's file in the tree.
VENDORED = [
    ("petrovich rules of Russian name declension (petrovich_rules.json)",
     "the npm package petrovich 0.2.1, its rules.json (third_party/petrovich)", "MIT",
     "third_party/petrovich/LICENSE"),
]


def installed(package, field):
    out = subprocess.run(["dpkg-query", "-W", "-f", "${" + field + "}", package],
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"{package} is not installed: its copyright file is read from it")
    return out.stdout


def fetched_version(source):
    """The version of the source package build-deps.sh unpacks (its first .dsc), if fetched."""
    dscs = sorted(SOURCES.glob(f"{source}_*.dsc"))
    return dscs[0].name[len(source) + 1:-len(".dsc")] if dscs else None


def copyright_and_version(source, package):
    """The copyright file's text and the source version: the fetched source package's, else
    the installed package's."""
    version = fetched_version(source)
    if version:
        upstream = version.split(":")[-1].rsplit("-", 1)[0]
        for tar in SOURCES.glob(f"{source}_{upstream}*.debian.tar.*"):
            with tarfile.open(tar) as t:
                member = t.extractfile("debian/copyright")
                if member:
                    return member.read().decode("utf-8", "replace"), version
    text = Path(f"/usr/share/doc/{package}/copyright").read_text(encoding="utf-8",
                                                                 errors="replace")
    return text, installed(package, "source:Version")


def paragraphs(text):
    """A machine-readable copyright file as a list of {field: value} (continuations kept)."""
    result = []
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and key:
                fields[key] += "\n" + line
            elif ":" in line and not line.startswith("#"):
                key, _, value = line.partition(":")
                fields[key.strip()] = value.strip()
        if fields:
            result.append(fields)
    return result


def body(value):
    """The text of a field's continuation lines, its lone dots as blank lines."""
    lines = value.split("\n")[1:]
    return "\n".join("" if line.strip() == "." else line[1:] if line[:1] == " " else line
                     for line in lines)


def from_machine_readable(text, source):
    paras = paragraphs(text)
    wanted = [p for p in paras if p.get("Files", "").split() and
              (p["Files"].split()[0] == "*" or
               any(re.match(x, f) for x in EXTRA_FILES.get(source, [])
                   for f in p["Files"].split()))]
    if not any(p["Files"].split()[0] == "*" for p in wanted):
        # No paragraph for the whole: every one but the packaging's.
        wanted += [p for p in paras if p.get("Files", "").split() and
                   not all(f.startswith("debian/") for f in p["Files"].split())]
    copyrights, licences = [], []
    for p in wanted:
        first, *rest = p.get("Copyright", "").split("\n")
        copyrights.extend(line.strip() for line in [first] + rest
                          if line.strip() and line.strip() not in copyrights)
        licence = p.get("License", "")
        name = licence.split("\n")[0].strip()
        text_of = body(licence)
        if not text_of.strip():
            for q in paras:
                if "Files" not in q and q.get("License", "").split("\n")[0].strip() == name:
                    text_of = body(q["License"])
                    break
        licences.append((name, text_of))
    return copyrights, licences


def statements(part):
    """The copyright statements of a plain text, each joined with the lines it runs on to:
    after a comma or a bare list of years, or indented deeper than its first line (and not
    the licence's prose)."""
    lines = part.splitlines()
    start = re.compile(r"^([ \t*-]*)(?:\w+ is )?Copyright(?: \(C\)| ©|:?)\s+"
                       r"(?!notices?\b|holders?\b|and\b|for\b|information\b)\S", re.IGNORECASE)
    years = re.compile(r"^[\d\s,-]+$")
    prose = re.compile(r"^\s*(Permission|Redistribution|This|THIS|Licensed|Author)\b")
    found, i = [], 0
    while i < len(lines):
        m = start.match(lines[i])
        i += 1
        if not m:
            continue
        indent = len(m.group(1))
        statement = lines[i - 1].strip(" \t*-")
        while i < len(lines) and lines[i].strip() and not start.match(lines[i]):
            deeper = (len(lines[i]) - len(lines[i].lstrip()) > indent and
                      not prose.match(lines[i]))
            if not (statement.endswith(",") or years.match(lines[i - 1].strip()) or deeper):
                break
            statement += " " + lines[i].strip()
            i += 1
        found.append(" ".join(statement.split()))
    return found


def from_plain(text, spans):
    """The statements and text of the parts of a plain copyright file; each span is a pattern
    for its first line and one for the line after it."""
    lines = text.splitlines()
    copyrights, licences = [], []
    for start, end in spans:
        begin = next((i for i, line in enumerate(lines) if re.search(start, line)), None)
        if begin is None:
            continue
        stop = next((i for i in range(begin + 1, len(lines)) if re.search(end, lines[i])),
                    len(lines))
        part = "\n".join(lines[begin:stop]).strip("\n")
        copyrights += [c for c in statements(part) if c not in copyrights]
        licences.append(("", part))
    return copyrights, licences


def common_licences(text):
    return set(re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+?)[.,;)'\"]?(?:\s|$)",
                          text))


def vendored_block(name, origin, licence, licence_file):
    """The notice of a file of another project that the tree carries and ships as it is."""
    text = (ROOT / licence_file).read_text(encoding="utf-8")
    return "\n".join([f"\n\n{'-' * 78}\n{name}\n{'-' * 78}", f"From: {origin}",
                      f"Licence: {licence}", "", "Licence text:", "", text.rstrip()]) + "\n"


def check():
    notices = (ROOT / "NOTICES").read_text(encoding="utf-8")
    faults = []
    recipes = (ROOT / "scripts/windows/recipes").glob("*.sh")
    built = set()
    for recipe in recipes:
        text = recipe.read_text(encoding="utf-8")
        built |= set(re.findall(r"^\s*fetch\s+(\S+)", text, re.MULTILINE))
        built |= {"libz-mingw-w64"} if "libz-mingw-w64" in text else set()
    listed = {source for _, source, *_ in LIBRARIES}
    for source in sorted(built - listed - set(NOT_SHIPPED)):
        faults.append(f"a recipe builds {source}: add it to the table (or to NOT_SHIPPED)")
    for name, source, *_ in LIBRARIES:
        m = re.search(rf"^{re.escape(name)}\n-+\nDebian source package: {re.escape(source)} "
                      r"(\S+)$", notices, re.MULTILINE)
        if not m:
            faults.append(f"NOTICES lacks {name} ({source})")
        elif fetched_version(source) not in (None, m.group(1)):
            faults.append(f"NOTICES gives {source} {m.group(1)}, the build fetched "
                          f"{fetched_version(source)}")
    for name, origin, licence, licence_file in VENDORED:
        if vendored_block(name, origin, licence, licence_file) not in notices:
            faults.append(f"NOTICES lacks {name}, or not as {licence_file} holds it")
    for fault in faults:
        print(fault)
    if faults:
        print("run scripts/windows/notices.py to write NOTICES again")
    return 1 if faults else 0


def main():
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "NOTICES"
    parts = [
        "Авансовые отчёты (avans) for Windows: the libraries inside the program\n"
        "=======================================================================\n\n"
        "The program itself is free software under the GNU General Public License, version 3\n"
        "or (at your option) any later version (LICENSE). Its Windows programs are linked\n"
        "statically with the libraries below, each built from the Debian source package named.\n"
        "For each: the version of that package, the licence under which it is shipped, the\n"
        "copyright lines of Debian's copyright file and the licence's text from that file;\n"
        "the licences kept whole at the end are referred to by name, and the GNU General\n"
        "Public License, version 3, is the program's own LICENSE.\n"
        "This file is written by scripts/windows/notices.py.\n"]
    referenced = set()
    for name, source, package, licence, span in LIBRARIES:
        text, version = copyright_and_version(source, package)
        if span is None and text.startswith("Format:"):
            copyrights, licences = from_machine_readable(text, source)
        else:
            copyrights, licences = from_plain(text, span or [(r".", r"(?!x)x")])
        if not copyrights:
            raise SystemExit(f"no copyright line found for {name} ({source}): mend its entry")
        block = [f"\n\n{'-' * 78}\n{name}\n{'-' * 78}",
                 f"Debian source package: {source} {version}",
                 f"Licence: {licence}", "", "Copyright:", *("  " + c for c in copyrights)]
        seen = set()
        for lic_name, lic_text in licences:
            if (lic_name, lic_text) in seen:
                continue
            seen.add((lic_name, lic_text))
            referenced |= common_licences(lic_text)
            if lic_text.strip():
                block += ["", f"Licence text{' (' + lic_name + ')' if lic_name else ''}:", "",
                          lic_text.rstrip()]
        parts.append("\n".join(block) + "\n")
    for name, origin, licence, licence_file in VENDORED:
        parts.append(vendored_block(name, origin, licence, licence_file))
    # Each text once (GPL is GPL-3, LGPL is LGPL-3); GPL-3 is the program's own LICENSE.
    texts = {}
    for lic in sorted(referenced | {"LGPL-2.1", "LGPL-3", "Apache-2.0"}):
        path = (COMMON / lic).resolve()
        if path.is_file() and path.name != "GPL-3":
            texts.setdefault(path.name, path)
    for lic, path in sorted(texts.items()):
        parts.append(f"\n\n{'=' * 78}\n{lic} (the licence named above)\n{'=' * 78}\n\n" +
                     path.read_text(encoding="utf-8"))
    out.write_text("".join(parts), encoding="utf-8")


if __name__ == "__main__":
    main()
