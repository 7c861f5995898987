"""Starts the built program the way a user does, in a fresh copy of the program folder with a
fresh home folder, and looks at what it leaves behind. The fake browser of
tests/support/fake-chrome stands in for Chrome unless a test chooses otherwise."""

import hashlib
import http.client
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

SOURCE_DIR = os.environ.get("AVANS_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
DIST_DIR = os.environ.get("AVANS_DIST_DIR", os.path.join(SOURCE_DIR, "build", "dist"))
FAKE_CHROME_DIR = os.path.join(SOURCE_DIR, "tests", "support", "fake-chrome")
PORT = 8000
PROMPT = "Нажмите Enter для выхода...".encode("utf-8")
# Limits for things that take a moment on an idle machine: generous, because CTest runs many
# tests at once and a loaded machine is slow. They only bound a wait for a failing test.
PATIENCE = 90.0


def wait_until(what, test, timeout=PATIENCE):
    until = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > until:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue  # ended while we looked
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


# The number of read(2) in /proc/<pid>/syscall, by machine.
READ_SYSCALL = {"x86_64": 0, "aarch64": 63}[os.uname().machine]


def reading_stdin(pid):
    """True while a thread of `pid` is blocked reading its standard input (fd 0)."""
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return False
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/syscall" % (pid, task)) as f:
                fields = f.read().split()
        except OSError:
            continue  # ended while we looked
        if len(fields) > 1 and fields[0] == str(READ_SYSCALL) and int(fields[1], 16) == 0:
            return True
    return False


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Program:
    """One copy of the program folder and one home folder, removed by close()."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="avans-startup-")
        self.folder = os.path.join(self.root, "program")
        self.home = os.path.join(self.root, "home")
        shutil.copytree(DIST_DIR, self.folder, symlinks=True)
        os.makedirs(self.home)
        self.process = None
        self.stdout = b""
        self.stderr = b""

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def home_path(self, *parts):
        return os.path.join(self.home, *parts)

    def environment(self, path_dirs=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = self.home
        if path_dirs is None:
            path_dirs = [FAKE_CHROME_DIR, os.environ.get("PATH", "/usr/bin:/bin")]
        env["PATH"] = ":".join(path_dirs)
        return env

    def start(self, path_dirs=None, program=None, command_prefix=(), extra_env=None):
        for name in ("fake-chrome.url", "fake-chrome.args"):
            if os.path.exists(self.home_path(name)):
                os.remove(self.home_path(name))
        env = self.environment(path_dirs)
        env.update(extra_env or {})
        self.process = subprocess.Popen(
            list(command_prefix) + [program or self.path("avans")], cwd=self.root, env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return self.process

    def wait_for_window(self):
        """The page address with its token, once the fake browser has followed the start file."""
        url_file = self.home_path("fake-chrome.url")

        def ready():
            if self.process.poll() is not None:
                self.finish()
                raise AssertionError("the program ended early: %r %r" % (self.stdout, self.stderr))
            if not os.path.exists(url_file):
                return None
            with open(url_file) as f:
                text = f.read().strip()
            return text if "#token=" in text else None

        return wait_until("the window to open", ready)

    def wait_for_output(self, expected, timeout=PATIENCE):
        """Reads the program's standard output until it holds `expected` (kept in self.stdout)."""
        until = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while expected not in self.stdout:
            left = until - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise AssertionError("timed out waiting for %r, got %r" % (expected, self.stdout))
            chunk = os.read(fd, 4096)
            if not chunk:
                raise AssertionError("output ended without %r: %r" % (expected, self.stdout))
            self.stdout += chunk

    def browser_args(self):
        with open(self.home_path("fake-chrome.args")) as f:
            return f.read().splitlines()

    def close_window(self):
        """Kills the browser (the window closes) and returns the program's exit status."""
        for pid in children_of(self.process.pid):
            os.kill(pid, signal.SIGTERM)
        return self.finish()

    def finish(self, stdin=b"", timeout=PATIENCE):
        try:
            out, err = self.process.communicate(stdin, timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError("the program did not end: %r %r" % (out, err))
        self.stdout += out
        self.stderr += err
        return self.process.returncode

    def close(self):
        if self.process and self.process.poll() is None:
            # The browser leads a process group of its own, with its helpers in it.
            for pid in children_of(self.process.pid):
                try:
                    os.killpg(pid, signal.SIGKILL)
                except OSError:
                    os.kill(pid, signal.SIGKILL)
            self.process.kill()
            self.process.communicate()
        shutil.rmtree(self.root, ignore_errors=True)


def call(token, name, body="[]", host="127.0.0.1:%d" % PORT, origin=None):
    """POST /api/<name> with `body` (JSON text, or a value to encode); returns (status, parsed
    body)."""
    headers = {"Host": host, "Content-Type": "application/json"}
    if token is not None:
        headers["X-App-Token"] = token
    if origin is not None:
        headers["Origin"] = origin
    if not isinstance(body, str):
        body = json.dumps(body)
    conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=PATIENCE)
    try:
        conn.request("POST", "/api/" + name, body=body.encode("utf-8"), headers=headers)
        response = conn.getresponse()
        return response.status, json.loads(response.read().decode("utf-8"))
    finally:
        conn.close()


def token_of(url):
    return url.split("#token=", 1)[1]


def running(pid):
    """True while `pid` runs (an ended orphan that nobody has reaped yet is no longer running)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"
