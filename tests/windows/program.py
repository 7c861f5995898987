"""The whole Windows program run under wine the way a user starts it: avans.exe in a scratch
copy of the program folder, in a wine prefix of its own (booted once, with a Downloads folder
of its own rather than wine's link to the home), with the fake browser (fake_browser.cpp) as
the window and the fake opener (fake_opener.cpp) as the desktop's program for workbooks and
folders.

The program finds its browser on PATH first, as msedge.exe, so the fake one is put there
(through WINEPATH, which wine puts first on the Windows PATH); the program itself is not told
anything. The prefix's file classes send "open" of an .xlsx file and of a folder to the fake
opener, which is what the program's ShellExecute call reaches.
"""
import os
import shutil
import signal
import subprocess
from pathlib import Path

import wine

HERE = Path(__file__).resolve().parent


def on_drive_z(path):
    """The Windows name of a Linux path: wine's drive Z: is the root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def _exe(variable, source, scratch):
    given = os.environ.get(variable)
    if given:
        return Path(given)
    return wine.build_windows_program(HERE / source, scratch / Path(source).with_suffix(".exe"))


class WindowsProgram:
    """One wine prefix for the program; start() runs a fresh copy of the program folder."""

    def __init__(self, scratch):
        self.scratch = Path(scratch)
        dist = os.environ.get("AVANS_WINDOWS_DIST")
        if not dist:
            raise RuntimeError("AVANS_WINDOWS_DIST names no Windows program folder")
        self.dist = Path(dist)
        # wine links the profile's Desktop, Documents and Downloads to the Linux home: one of
        # the scratch folder's own, so that nothing the program saves lands in the real one.
        home = self.scratch / "home"
        home.mkdir()
        os.environ["HOME"] = str(home)
        self.wine = wine.Wine(self.scratch / "wine")
        self.profile = self.wine.unix_path(self.wine.variable("USERPROFILE"))
        downloads = self.profile / "Downloads"
        if downloads.is_symlink():
            downloads.unlink()
        downloads.mkdir(exist_ok=True)
        self.downloads = downloads
        self.downloads_windows = self.wine.windows_path(downloads)
        self.cache = self.profile / "AppData" / "Local" / "avans"

        browser_dir = self.scratch / "browser"
        browser_dir.mkdir()
        shutil.copy(_exe("FAKE_BROWSER_EXE", "fake_browser.cpp", self.scratch),
                    browser_dir / "msedge.exe")
        self.browser_dir = browser_dir
        opener = _exe("FAKE_OPENER_EXE", "fake_opener.cpp", self.scratch)
        command = f'"{on_drive_z(opener)}" "%1"'
        for key in (r"HKCR\.xlsx", r"HKCR\AvansTest.Workbook\shell\open\command",
                    r"HKCR\Folder\shell\open\command"):
            value = "AvansTest.Workbook" if key.endswith(".xlsx") else command
            self.wine.run("reg", "add", key, "/ve", "/d", value, "/f")
        # A folder is otherwise offered to wine's own explorer through DDE first.
        self.wine.run("reg", "delete", r"HKCR\Folder\shell\open\ddeexec", "/f", check=False)
        self.process = None
        self.run = 0

    def start(self):
        """Starts avans.exe in a fresh copy of the program folder; returns that folder."""
        self.run += 1
        root = self.scratch / f"run-{self.run}"
        root.mkdir()
        self.program_dir = root / "program"
        shutil.copytree(self.dist, self.program_dir)
        self.browser_args = root / "browser-args.txt"
        self.browser_url = root / "browser-url.txt"
        self.opener_record = root / "opener-runs.jsonl"
        self.log = root / "program.log"
        env = dict(self.wine.env,
                   WINEPATH=on_drive_z(self.browser_dir),
                   FAKE_BROWSER_ARGS=on_drive_z(self.browser_args),
                   FAKE_BROWSER_URL=on_drive_z(self.browser_url),
                   FAKE_OPENER_RECORD=on_drive_z(self.opener_record))
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(["wine", str(self.program_dir / "avans.exe")],
                                            env=env, cwd=root, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT)
        return self.program_dir

    def output(self):
        return self.log.read_text(encoding="utf-8", errors="replace")

    def wait_for_window(self, timeout=120):
        """The page address the window was sent to (with the launch token)."""
        def opened():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended early ({self.process.returncode}):\n"
                                     + self.output())
            return self.browser_url.exists()
        if not wine.wait_for(opened, timeout=timeout):
            raise AssertionError("the program opened no window:\n" + self.output())
        return self.browser_url.read_text(encoding="utf-8").strip()

    def arguments(self):
        """The window's arguments as the browser got them."""
        return self.browser_args.read_text(encoding="utf-8").splitlines()

    def processes(self, name):
        """Linux ids of this prefix's processes running the Windows program `name`."""
        marker = b"WINEPREFIX=" + str(self.wine.prefix).encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    program = f.read().split(b"\0")[0]
            except OSError:
                continue  # ended while we looked, or a kernel thread
            if program.replace(b"\\", b"/").lower().endswith(b"/" + name.lower().encode()):
                found.append(int(entry))
        return found

    def browsers(self):
        return self.processes("msedge.exe")

    def close_window(self):
        """Closes the window as a user does: its browser ends."""
        for pid in self.browsers():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def wait(self, timeout=90):
        """The program's exit code once it has ended; None if it is still running."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        """Ends the program at once, no code of its own running."""
        for pid in self.processes("avans.exe"):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait(timeout=60)

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.kill()
        self.wine.close()
