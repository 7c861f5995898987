"""The whole Windows program under wine (program.py): it opens its window through the browser it
finds, as a Chromium app window on a profile of its own, serves its pages and operations on
127.0.0.1:8000 with the launch token the window got, ends when the window closes (leaving no
profile, start file or write-ahead log behind), and takes the window with it when it is killed.
"""
import http.client
import json
import os
import re
import sys
import unittest
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine  # noqa: E402
from program import WindowsProgram  # noqa: E402


def request(method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", 8000, timeout=60)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def port_refused():
    try:
        request("GET", "/index_av.html")
    except ConnectionRefusedError:
        return True
    return False


class WindowsProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = WindowsProgram(wine.scratch_folder("program-test"))

    @classmethod
    def tearDownClass(cls):
        cls.program.close()

    def test_window_opens_on_the_served_page_and_closing_it_ends_the_program(self):
        program = self.program
        program_dir = program.start()
        url = program.wait_for_window()
        page = urllib.parse.urlsplit(url)
        self.assertEqual((page.scheme, page.netloc, page.path), ("http", "127.0.0.1:8000",
                                                                "/index_av.html"))
        token = re.fullmatch(r"token=([0-9a-f]{64})", page.fragment).group(1)

        args = program.arguments()
        app = [a for a in args if a.startswith("--app=")]
        self.assertEqual(len(app), 1, args)
        # The page reaches the window through a start file, the token never on a command line.
        start = re.fullmatch(r"--app=file:///C%3A/users/[^/]+/AppData/Local/avans/"
                             r"(start-[0-9a-f]+\.html)", app[0])
        self.assertIsNotNone(start, app[0])
        start_file = program.cache / start.group(1)
        self.assertIn(url, start_file.read_text(encoding="utf-8"))
        self.assertNotIn(token, "\n".join(args))
        profiles = [a[len("--user-data-dir="):] for a in args if a.startswith("--user-data-dir=")]
        self.assertEqual(len(profiles), 1, args)
        profile = program.wine.unix_path(profiles[0])
        self.assertEqual(profile.parent, program.cache)
        self.assertRegex(profile.name, r"^profile-")
        self.assertTrue(profile.is_dir())

        status, headers, body = request("GET", "/index_av.html")
        self.assertEqual(status, 200)
        self.assertEqual(headers.get("Cache-Control"), "no-store")
        self.assertIn("<html", body.decode("utf-8").lower())

        def call(name, *args, token=token):
            status, _, body = request(
                "POST", f"/api/{name}", json.dumps(list(args), ensure_ascii=False).encode(),
                {"Content-Type": "application/json", "X-App-Token": token,
                 "Origin": "http://127.0.0.1:8000"})
            return status, json.loads(body)

        self.assertEqual(call("py_get_employees", token="0" * 64)[0], 403)
        status, added = call("py_add_employee", {"full_name": "Иванов Иван Иванович",
                                                 "position": "Инженер"})
        self.assertEqual(status, 200, added)
        status, employees = call("py_get_employees")
        self.assertEqual(status, 200)
        self.assertEqual([(e["id"], e["full_name"]) for e in employees],
                         [(added["id"], "Иванов Иван Иванович")])

        program.close_window()
        self.assertEqual(program.wait(), 0, program.output())
        self.assertTrue(port_refused())
        self.assertFalse(profile.exists(), "the profile outlived the window")
        self.assertFalse(start_file.exists(), "the start file outlived the window")
        self.assertTrue((program_dir / "receipts.db").is_file())
        self.assertEqual(sorted(p.name for p in program_dir.glob("receipts.db-*")), [])

    def test_a_killed_program_takes_its_window_with_it(self):
        program = self.program
        program.start()
        program.wait_for_window()
        self.assertEqual(len(program.browsers()), 1)
        program.kill()
        # Only the job the window runs in can end it now: no code of the program ran.
        self.assertTrue(wine.wait_for(lambda: not program.browsers(), timeout=60),
                        "the window outlived the program")
        self.assertTrue(port_refused())


if __name__ == "__main__":
    wine.require_tools("wine", "wineserver", "winepath",
                       *([] if os.environ.get("FAKE_BROWSER_EXE") else [wine.MINGW_CXX]))
    wine.enter_private_network()
    unittest.main(verbosity=2)
