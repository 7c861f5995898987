#!/usr/bin/env python3
"""Builds the Windows installer (installer.nsi) of a program folder with makensis.

    installer.py DIST OUTFILE

The installer carries every file of DIST. Its lists of what to install and what the
uninstaller removes are written here from the folder itself, so the uninstaller removes exactly
the files it installed, and nothing the program or the user made beside them.

The build's programs keep their debugging information (avans.exe is some 146 MB so), which
the user has no use for: the installer carries a copy of DIST whose programs are stripped
(`stage`), and DIST itself stays as the build left it, for the debugger.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path, PureWindowsPath

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
STRIP = "x86_64-w64-mingw32-strip"


def nsis_text(text):
    """A text as an NSIS string between double quotes."""
    return text.replace("$", "$$").replace('"', '$\\"')


def windows_path(relative):
    return str(PureWindowsPath(*relative.parts)) if relative.parts else ""


def files_include(dist):
    """The macros INSTALL_FILES and REMOVE_FILES for every file under dist."""
    folders, files = [], []
    for root, dirnames, filenames in os.walk(dist):
        dirnames.sort()
        rel = Path(root).relative_to(dist)
        if rel.parts:
            folders.append(rel)
        files.extend(rel / name for name in sorted(filenames))
    if not (dist / "avans.exe").is_file():
        raise SystemExit(f"{dist} holds no avans.exe")

    install = []
    current = None
    for f in files:
        if f.parent != current:
            current = f.parent
            out = "\\" + nsis_text(windows_path(current)) if current.parts else ""
            install.append(f'  SetOutPath "$INSTDIR{out}"')
        install.append(f'  File "{nsis_text(str((dist / f).resolve()))}"')
    remove = [f'  Delete "$INSTDIR\\{nsis_text(windows_path(f))}"' for f in files]
    # The deepest folders first; a folder that still holds something stays.
    for d in sorted(folders, key=lambda p: len(p.parts), reverse=True):
        remove.append(f'  RMDir "$INSTDIR\\{nsis_text(windows_path(d))}"')
    return ("!macro INSTALL_FILES\n" + "\n".join(install) + "\n!macroend\n\n"
            "!macro REMOVE_FILES\n" + "\n".join(remove) + "\n!macroend\n")


def link_time(program):
    """The time a Windows program was linked, from its PE header (TimeDateStamp)."""
    with open(program, "rb") as f:
        header = f.read(4096)
    pe = struct.unpack_from("<I", header, 0x3C)[0]
    if header[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"{program} is not a Windows program")
    return struct.unpack_from("<I", header, pe + 8)[0]


def stage(dist, folder):
    """Copies DIST into `folder` (which must not exist) with its programs stripped of their
    debugging information and symbols; returns `folder`.

    strip writes the time it runs into a program's header unless SOURCE_DATE_EPOCH names one:
    each program keeps its own link time, so a folder staged twice is the same bytes."""
    shutil.copytree(dist, folder)
    for program in sorted(p for p in Path(folder).rglob("*")
                          if p.is_file() and p.suffix.lower() in (".exe", ".dll")):
        subprocess.run([STRIP, "--strip-all", str(program)], check=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(link_time(program))))
    return Path(folder)


def version():
    try:
        out = subprocess.run(["git", "-C", str(SOURCE), "describe", "--tags", "--always"],
                             capture_output=True, text=True, check=True)
        return out.stdout.strip() or "0"
    except (OSError, subprocess.CalledProcessError):
        return "0"


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    dist = Path(sys.argv[1]).resolve()
    outfile = Path(sys.argv[2]).resolve()
    if not dist.is_dir():
        raise SystemExit(f"no program folder at {dist}")
    outfile.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        dist = stage(dist, Path(scratch) / "dist")
        include = Path(scratch) / "files.nsh"
        # With its mark, makensis reads the generated file as UTF-8 whatever it is told.
        include.write_text("\ufeff" + files_include(dist), encoding="utf-8")
        subprocess.run(["makensis", "-V2", "-INPUTCHARSET", "UTF8",
                        f"-DDIST={dist}", f"-DFILES={include}", f"-DSOURCE={SOURCE}",
                        f"-DOUTFILE={outfile}", f"-DVERSION={version()}",
                        str(HERE / "installer.nsi")], check=True)
    print(outfile)


if __name__ == "__main__":
    main()
