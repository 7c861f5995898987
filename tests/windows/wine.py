"""Windows programs run by the tests under wine: a fresh wine prefix of the test's own, headless
(no debug output, no desktop menus written into the real home, no Mono or Gecko asked for),
and the test process in a private network namespace, so nothing it starts meets the port
8000 of another program on the machine.

A test module calls `enter_private_network()` before its tests run; it starts the module
again under `unshare -n` (as root, or in a user namespace of its own otherwise).
"""
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
MINGW_CXX = "x86_64-w64-mingw32-g++-posix"
SKIP = 77  # the status ctest is told means "skipped"
# How long one step under wine (a prefix made, an install, a program's start) may take. On an
# idle machine each takes seconds; when the whole suite runs at full parallelism beside other
# builds, a step can take minutes. Every wait is on a condition and ends as soon as it holds,
# so a generous bound costs nothing when things go well and only tells a hang from slowness.
PATIENCE = 900


def enter_private_network():
    if os.environ.get("AVANS_PRIVATE_NETWORK") == "1":
        # The loopback of a new namespace starts down; the whole program serves on it.
        subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
        return
    os.environ["AVANS_PRIVATE_NETWORK"] = "1"
    unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    os.execvp(unshare[0], unshare + [sys.executable] + sys.argv)


def require_tools(*tools):
    """Ends the test as skipped when a tool is missing (scripts/windows/install-tools.sh)."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        sys.exit(SKIP)


def scratch_folder(name):
    """A fresh folder `name` under the current folder (ctest runs in the build tree)."""
    path = Path.cwd() / name
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)
    return path


def build_windows_program(source, output, *flags):
    """`source` built with mingw-w64 as a static Unicode program."""
    subprocess.run([MINGW_CXX, "-O2", "-static", "-municode", "-Wall", "-Wextra", *flags, "-o",
                    str(output), str(source)], check=True, timeout=PATIENCE)
    return output


class Wine:
    """One wine prefix, made on creation and ended (its server killed, its files removed) by
    close()."""

    def __init__(self, prefix):
        self.prefix = Path(prefix)
        self.env = dict(os.environ,
                        WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        # Arguments given from here are UTF-8, whatever ctest's locale is.
                        LC_ALL="C.UTF-8")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.run("wineboot", "-i")
        self.wait()

    def show_windows_headless(self):
        """Makes the prefix's windows without a display (wine's null graphics driver): a
        program's window or message box is then made and waits as on a desktop, where without
        any driver it would fail at once."""
        self.run("reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null",
                 "/f")
        self.wait()

    def run(self, *args, timeout=PATIENCE, **kwargs):
        kwargs.setdefault("check", True)
        return subprocess.run(["wine", *args], env=self.env, timeout=timeout,
                              capture_output=True, **kwargs)

    def start(self, *args, env=None):
        return subprocess.Popen(["wine", *args], env=dict(self.env, **(env or {})),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout=PATIENCE):
        """Waits until every program of the prefix has ended and the registry is saved."""
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=timeout)

    def close(self):
        """Ends the prefix's programs and removes it (a prefix is some 700 MB)."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=PATIENCE)
        shutil.rmtree(self.prefix, ignore_errors=True)

    def variable(self, name):
        """A variable of the Windows environment, as Windows programs see it."""
        out = self.run("cmd", "/c", f"echo %{name}%", text=True)
        return out.stdout.strip()

    def unix_path(self, windows_path):
        out = subprocess.run(["winepath", "-u", windows_path], env=self.env, check=True,
                             capture_output=True, text=True, timeout=PATIENCE)
        return Path(out.stdout.strip())

    def windows_path(self, unix_path):
        out = subprocess.run(["winepath", "-w", str(unix_path)], env=self.env, check=True,
                             capture_output=True, text=True, timeout=PATIENCE)
        return out.stdout.strip()

    def user_registry_key(self, key):
        """The values of HKEY_CURRENT_USER\\<key> as saved in the prefix (after wait()):
        a map from name to text or number; None when there is no such key."""
        text = (self.prefix / "user.reg").read_text(encoding="utf-8", errors="replace")
        header = "[" + key.replace("\\", "\\\\") + "]"
        values = None
        for line in text.splitlines():
            if line.startswith("["):
                if values is not None:
                    break
                if line.split("]")[0] + "]" == header:
                    values = {}
                continue
            if values is None or not line.startswith('"'):
                continue
            name, _, value = line.partition("=")
            values[_unescape(name[1:-1])] = _registry_value(value)
        return values


def _unescape(text):
    """A text of wine's registry file: backslash escapes, \\xNNNN for UTF-16 units."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                j = i + 2
                while j < len(text) and j < i + 6 and text[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(text[i + 2:j], 16)))
                i = j
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def _registry_value(value):
    if value.startswith('"'):
        return _unescape(value[1:-1])
    if value.startswith("dword:"):
        return int(value[6:], 16)
    return value


def wait_for(condition, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()
