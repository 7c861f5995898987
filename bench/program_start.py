"""Starts the built program for a benchmark script the way a user does: a fresh copy of the
program folder and a fresh home folder, with the fake browser of tests/support/fake-chrome as
its window. The program binds 127.0.0.1:8000, so a benchmark runs in a network namespace of its
own when another copy may be running."""

import os
import shutil
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def start_program(build, work, prepare=None):
    """The running program and its launch token; `build` is the build folder whose dist/ runs.
    `prepare(program_folder)`, when given, runs on the copied folder before the start (to put a
    store there, say)."""
    dist = os.path.join(work, "dist")
    shutil.copytree(os.path.join(build, "dist"), dist, symlinks=True)
    if prepare:
        prepare(dist)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home,
               PATH=os.path.join(ROOT, "tests", "support", "fake-chrome") + ":" + os.environ["PATH"])
    proc = subprocess.Popen([os.path.join(dist, "avans")], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=None)
    url_file = os.path.join(home, "fake-chrome.url")
    for _ in range(1200):  # a minute: a large store made outside the program is upgraded first
        if os.path.exists(url_file) and open(url_file).read().strip():
            break
        time.sleep(0.05)
    token = open(url_file).read().strip().split("#token=")[1]
    return proc, token
