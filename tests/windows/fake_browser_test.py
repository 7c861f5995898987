"""The fake browser of the whole-program tests under wine (fake_browser.cpp): built with
mingw-w64 (or taken from FAKE_BROWSER_EXE, the Windows build's own), started under wine with
a Cyrillic argument and a start file in a Cyrillic folder, it writes its arguments as UTF-8,
one per line, and the page address the start file leads to, and stays alive until killed.
"""
import os
import sys
import unittest
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine  # noqa: E402

PAGE = "http://127.0.0.1:8000/index_av.html#token=" + "0f" * 32


class FakeBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = wine.scratch_folder("fake-browser-test")
        given = os.environ.get("FAKE_BROWSER_EXE")
        cls.exe = Path(given) if given else wine.build_windows_program(
            Path(__file__).with_name("fake_browser.cpp"), cls.scratch / "fake_browser.exe")
        cls.wine = wine.Wine(cls.scratch / "wine")

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()

    def test_writes_its_arguments_and_the_page_address_then_stays_open(self):
        folder = self.scratch / "Пользователь Иванов" / "кэш"
        folder.mkdir(parents=True)
        start_file = folder / "start 1.html"
        start_file.write_text(f'<!doctype html><meta http-equiv="refresh" content="0; url={PAGE}">'
                              f'<a href="{PAGE}">Открыть</a>\n', encoding="utf-8")
        # The address of the start file as a program gives it: forward slashes, percent-encoded.
        start_url = "file:///" + urllib.parse.quote(
            self.wine.windows_path(start_file).replace("\\", "/"), safe="/:")
        args = [f"--app={start_url}", "--user-data-dir=C:\\Профиль браузера",
                "Отчёт №7 «командировка»", "with  two spaces", ""]
        out_args = self.scratch / "аргументы.txt"
        out_url = self.scratch / "address.txt"

        browser = self.wine.start(str(self.exe), *args, env={
            "FAKE_BROWSER_ARGS": self.wine.windows_path(out_args),
            "FAKE_BROWSER_URL": self.wine.windows_path(out_url)})
        try:
            self.assertTrue(wine.wait_for(out_url.exists), "no page address written")
            self.assertEqual(out_args.read_text(encoding="utf-8"),
                             "".join(a + "\n" for a in args))
            self.assertEqual(out_url.read_text(encoding="utf-8"), PAGE + "\n")
            self.assertEqual(sorted(p.name for p in self.scratch.glob("*.tmp")), [])
            # A window lives until it is closed.
            self.assertFalse(wine.wait_for(lambda: browser.poll() is not None, timeout=2),
                             "the browser ended by itself")
        finally:
            browser.kill()
            browser.wait(timeout=wine.PATIENCE)


if __name__ == "__main__":
    wine.require_tools("wine", "wineserver", "winepath",
                       *([] if os.environ.get("FAKE_BROWSER_EXE") else [wine.MINGW_CXX]))
    wine.enter_private_network()
    unittest.main(verbosity=2)
