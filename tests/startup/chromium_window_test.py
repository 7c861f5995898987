"""The window with Debian's real chromium under xvfb-run: the start file leads the window to the
page, the page calls the operations, and closing the window (killing its process) ends the
program by itself."""

import json
import os
import shutil
import signal
import unittest

from program_run import PATIENCE, Program, children_of, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMIUM = "/usr/bin/chromium"


@unittest.skipUnless(os.path.exists(CHROMIUM) and shutil.which("xvfb-run"),
                     "needs chromium and xvfb-run")
class ChromiumWindowTest(unittest.TestCase):
    def test_page_loads_calls_and_closing_the_window_ends_the_program(self):
        p = Program()
        self.addCleanup(p.close)
        shutil.rmtree(p.path("web"), ignore_errors=True)
        shutil.copytree(os.path.join(HERE, "chromium_page"), p.path("web"))

        # No fake browser: the program finds chromium itself.
        # An English desktop: the window must still speak Russian.
        p.start(path_dirs=["/usr/bin", "/bin"], command_prefix=["xvfb-run", "-a"],
                extra_env={"LANG": "en_US.UTF-8", "LANGUAGE": "en_US:en"})
        settings = p.path("ai_settings.json")

        def saved():
            if p.process.poll() is not None:
                p.finish()
                raise AssertionError("ended early: %r %r" % (p.stdout, p.stderr))
            if not os.path.exists(settings):
                return None
            with open(settings, encoding="utf-8") as f:
                return json.load(f)

        # A cold chromium under a loaded machine takes its time.
        written = wait_until("the page to save the settings", saved, timeout=2 * PATIENCE)
        self.assertEqual(written, {"window_check": "открыто", "read_provider": "openai",
                                   "origin": "http://127.0.0.1:8000", "language": "ru-RU"})

        # xvfb-run runs the program as its child; the window is the program's child.
        program = wait_until("the program", lambda: [
            pid for pid in children_of(p.process.pid)
            if os.path.realpath("/proc/%d/exe" % pid) == os.path.realpath(p.path("avans"))])
        windows = children_of(program[0])
        self.assertEqual(len(windows), 1, windows)
        # Killed, the browser leaves its helpers behind for a moment, writing into the profile;
        # the program waits for them before it removes the profile.
        os.kill(windows[0], signal.SIGKILL)
        self.assertEqual(p.finish(), 0)
        self.assertEqual(os.listdir(p.home_path(".cache", "avans")), [])


if __name__ == "__main__":
    unittest.main()
