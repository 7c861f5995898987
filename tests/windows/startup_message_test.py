"""The Windows program's start-up failures reach the user: the program is of the GUI subsystem,
so its standard error goes nowhere, and a failure must show in a message box, in Russian.

The program (AVANS_WINDOWS_DIST, the Windows build's dist/; without it the test is skipped) runs
under wine's null graphics driver, where the message box is made and waits for a click as on a
desktop; wine's `msgbox` debug channel writes the box's text, which is read from there.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine  # noqa: E402

# wine's trace of a message box: L"..." with characters beyond ASCII as \XXXX (hex).
MESSAGE_BOX = re.compile(r'trace:msgbox:MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"')


def message_box_text(trace):
    """The text of the first message box in wine's trace, or None."""
    found = MESSAGE_BOX.search(trace)
    if found is None:
        return None
    return re.sub(r"\\([0-9a-fA-F]{4})|\\(.)",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else
                  {"n": "\n", "r": "\r", "t": "\t"}.get(m.group(2), m.group(2)), found.group(1))


class StartupMessageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = wine.scratch_folder("startup-message-test")
        cls.dist = Path(os.environ["AVANS_WINDOWS_DIST"])
        cls.wine = wine.Wine(cls.scratch / "wine")
        cls.wine.show_windows_headless()

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()

    def program_folder(self, name):
        """A program folder of its own (the program writes its data beside itself), its files
        linked from the build's."""
        folder = self.scratch / name
        shutil.copytree(self.dist, folder, copy_function=os.link)
        return folder

    def message_of_failed_start(self, folder):
        """Starts the program of `folder`, waits for its message box, and returns its text."""
        trace = self.scratch / (folder.name + ".trace")
        with open(trace, "wb") as out:
            program = subprocess.Popen(["wine", str(folder / "avans.exe")],
                                       env=dict(self.wine.env, WINEDEBUG="-all,+msgbox"),
                                       stdout=subprocess.DEVNULL, stderr=out)
        try:
            read = lambda: trace.read_text(encoding="utf-8", errors="replace")  # noqa: E731
            shown = wine.wait_for(lambda: message_box_text(read()) is not None
                                  or program.poll() is not None)
            self.assertIsNone(program.poll(), "the program ended without a message box")
            self.assertTrue(shown, "no message box")
            return message_box_text(read())
        finally:
            program.kill()
            program.wait(timeout=wine.PATIENCE)
            self.wine.wait()

    def test_a_port_held_by_another_program_is_told_in_a_message_box(self):
        holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(holder.close)
        holder.bind(("127.0.0.1", 8000))
        holder.listen(1)
        text = self.message_of_failed_start(self.program_folder("port-taken"))
        self.assertRegex(text, r"^Не удалось занять порт 8000 на 127\.0\.0\.1")

    def test_a_failed_set_up_is_told_in_a_message_box(self):
        folder = self.program_folder("no-uploads")
        (folder / "uploads").write_bytes(b"a file where the uploads folder should be")
        text = self.message_of_failed_start(folder)
        self.assertRegex(text, r"^Не удалось создать папку .*uploads: на её месте файл$")


if __name__ == "__main__":
    if not os.environ.get("AVANS_WINDOWS_DIST"):
        print("skipped: the Windows program is built by the Windows build alone")
        sys.exit(wine.SKIP)
    wine.require_tools("wine", "wineserver", "winepath")
    wine.enter_private_network()
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    unittest.main(verbosity=2)
