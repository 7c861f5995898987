"""One browser flow of tests/browser (a *.test.mjs file) against the Windows program under wine:
the program is started as a user starts it (program.py), and the flow, run with node, drives
its pages from Debian's chromium through the address the window got, as the flows do for a
program they start themselves (tests/browser/support/program.mjs, "a program that is already
running"). The flow asks for the window to be closed through a file in a control folder; this
runner closes it, waits for the program and answers with its exit code.

    browser_flow.py FLOW.test.mjs
"""
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine  # noqa: E402
from program import WindowsProgram  # noqa: E402

BROWSER_TESTS = Path(__file__).resolve().parents[1] / "browser"


def run_flow(flow):
    program = WindowsProgram(wine.scratch_folder("flow-" + Path(flow).name.split(".")[0]))
    try:
        program_dir = program.start()
        url = program.wait_for_window()
        control = program_dir.parent / "control"
        control.mkdir()
        env = dict(os.environ,
                   AVANS_PROGRAM_URL=url,
                   AVANS_PROGRAM_DIR=str(program_dir),
                   AVANS_PROGRAM_DOWNLOADS=program.downloads_windows,
                   AVANS_PROGRAM_DRIVES='{"C:": "%s", "Z:": "/"}'
                   % (program.wine.prefix / "drive_c"),
                   AVANS_PROGRAM_LOG=str(program.log),
                   AVANS_PROGRAM_CONTROL=str(control),
                   AVANS_OPENER_RECORD=str(program.opener_record))
        node = subprocess.Popen(["node", "--test", str(flow)], cwd=BROWSER_TESTS, env=env)
        ended_early = None
        while node.poll() is None:
            if (control / "close-window").exists() and not (control / "exit-code").exists():
                program.close_window()
                code = program.wait()
                # Written aside and renamed, so that the flow reads the whole answer.
                (control / "exit-code.tmp").write_text("running" if code is None else str(code))
                (control / "exit-code.tmp").rename(control / "exit-code")
            elif ended_early is None and program.process.poll() is not None:
                ended_early = program.process.returncode
            time.sleep(0.1)
        if ended_early is not None and not (control / "exit-code").exists():
            print(f"the program ended before the flow closed its window ({ended_early}):\n"
                  + program.output())
            return 1
        return node.returncode
    finally:
        program.close()


if __name__ == "__main__":
    wine.require_tools("wine", "wineserver", "winepath", "node", "/usr/bin/chromium")
    if not os.environ.get("FAKE_BROWSER_EXE"):
        wine.require_tools(wine.MINGW_CXX)
    wine.enter_private_network()
    sys.exit(run_flow(Path(sys.argv[1]).resolve()))
