"""The whole program from start to end: folders, the window's switches, the protocol of the web
shell, the failures of set-up and of the window call."""

import os
import socket
import sqlite3
import stat
import time
import unittest

from program_run import (PROMPT, Program, call, reading_stdin, running, sha256, token_of,
                         wait_until)

HEX16 = "0123456789abcdef"
HEX32 = HEX16 * 2


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def plant(path, folder=False, age=120):
    """A file (or a folder with something inside) last changed `age` seconds ago."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if folder:
        os.makedirs(os.path.join(path, "Default"))
        with open(os.path.join(path, "Default", "Preferences"), "w") as f:
            f.write("{}")
    else:
        with open(path, "w") as f:
            f.write("x")
    then = time.time() - age
    os.utime(path, (then, then))
    return path


EXPOSED = [
    "py_get_settings", "py_save_settings", "py_get_reports", "py_create_report", "py_get_company",
    "py_save_company", "py_get_employees", "py_add_employee", "py_update_employee",
    "py_delete_employee", "py_export_template", "py_get_report", "py_update_report",
    "py_delete_report", "py_delete_receipt", "py_add_receipt_to_report", "py_export_excel",
    "py_get_receipt_image", "py_update_receipt", "py_add_manual_receipt", "py_check_report"]


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.program = Program()
        self.addCleanup(self.program.close)

    def test_first_start_opens_the_window_and_serves_the_protocol(self):
        p = self.program
        self.assertFalse(os.path.exists(p.path("uploads")))
        p.start()
        url = p.wait_for_window()
        token = token_of(url)
        self.assertRegex(url, r"^http://127\.0\.0\.1:8000/index_av\.html#token=[0-9a-f]{64}$")

        args = p.browser_args()
        cache = p.home_path(".cache", "avans")
        self.assertEqual(len(args), 9 if os.geteuid() == 0 else 8, args)
        self.assertTrue(args[0].startswith("--app=file://" + cache + "/"), args[0])
        self.assertEqual(args[1:3], ["--window-size=1200,850", "--disable-http-cache"])
        self.assertTrue(args[3].startswith("--user-data-dir=" + cache + "/"), args[3])
        self.assertEqual(args[4:6], ["--no-first-run", "--no-default-browser-check"])
        self.assertEqual(args[6:8], ["--lang=ru", "--accept-lang=ru-RU,ru"])
        if os.geteuid() == 0:
            self.assertEqual(args[8], "--no-sandbox")
        self.assertNotIn(token, " ".join(args))  # never on the command line

        start_file = args[0][len("--app=file://"):]
        self.assertEqual(stat.S_IMODE(os.stat(start_file).st_mode), 0o600)
        with open(start_file) as f:
            self.assertIn(url, f.read())

        self.assertTrue(os.path.isdir(p.path("uploads")))
        self.assertTrue(os.path.isfile(p.path("receipts.db")))
        self.assertFalse(os.path.exists(p.path("ai_settings.json")))
        # Names, ИНН and amounts are the user's alone.
        self.assertEqual(mode_of(p.path("uploads")), 0o700)
        self.assertEqual(mode_of(p.path("receipts.db")), 0o600)

        here = "127.0.0.1:8000"
        refused = [
            ("no token", call(None, "py_get_reports")),
            ("wrong token", call("0" * 64, "py_get_reports")),
            ("rebinding host", call(token, "py_get_reports", host="attacker.example:8000")),
            ("foreign origin", call(token, "py_get_reports", origin="http://attacker.example")),
        ]
        for what, (status, body) in refused:
            self.assertEqual(status, 403, what)
            self.assertIn("error", body, what)
        # Every exposed name is there (too many arguments: refused before it runs), no other.
        for name in EXPOSED:
            self.assertEqual(call(token, name, [0] * 6)[0], 400, name)
        for name in ("py_no_such_thing", "db_get_report", "load_settings", "init_db"):
            self.assertEqual(call(token, name)[0], 404, name)
        self.assertEqual(call(token, "py_get_reports", body='{"a": 1}')[0], 400)
        self.assertEqual(call(token, "py_get_reports", body="not json")[0], 400)
        self.assertEqual(call(token, "py_get_reports", origin="http://" + here), (200, []))

        status, created = call(token, "py_create_report", ["АО-1", "2024-05-01"])
        self.assertEqual((status, created["success"]), (200, True), created)
        status, opened = call(token, "py_get_report", [created["report_id"]])
        self.assertEqual((status, opened["success"]), (200, True), opened)
        report = opened["data"]
        self.assertEqual(report["report_number"], "АО-1")
        self.assertIsNone(report["employee_id"])
        self.assertIsNone(report["expense_purpose"])
        self.assertEqual(report["advance_amount"], 0)

        self.assertEqual(p.close_window(), 0)
        self.assertFalse(os.path.exists(start_file))
        self.assertEqual(os.listdir(cache), [])  # the profile is gone too
        self.assertEqual((p.stdout, p.stderr), (b"", b""))  # nothing printed on the normal path

    def test_second_start_leaves_uploads_and_database_alone(self):
        p = self.program
        p.start()
        token = token_of(p.wait_for_window())
        _, created = call(token, "py_create_report", ["7", "2024-01-02", None, "Командировка", 500])
        self.assertEqual(p.close_window(), 0)
        with open(p.path("uploads", "left-behind.jpg"), "wb") as f:
            f.write(b"\xff\xd8")
        before = sha256(p.path("receipts.db"))
        # As an earlier version left them: open to every user.
        os.chmod(p.path("uploads"), 0o755)
        os.chmod(p.path("receipts.db"), 0o644)

        p.start()
        token = token_of(p.wait_for_window())
        self.assertEqual(sha256(p.path("receipts.db")), before)
        self.assertEqual(os.listdir(p.path("uploads")), ["left-behind.jpg"])
        self.assertEqual(mode_of(p.path("uploads")), 0o700)
        self.assertEqual(mode_of(p.path("receipts.db")), 0o600)
        status, reports = call(token, "py_get_reports")
        self.assertEqual([r["id"] for r in reports], [created["report_id"]])
        self.assertEqual(p.close_window(), 0)

    def test_program_folder_is_found_through_a_link(self):
        p = self.program
        elsewhere = os.path.join(p.root, "elsewhere")
        os.makedirs(elsewhere)
        link = os.path.join(elsewhere, "avans")
        os.symlink(p.path("avans"), link)
        p.start(program=link)
        p.wait_for_window()
        self.assertTrue(os.path.isfile(p.path("receipts.db")))
        self.assertEqual(os.listdir(elsewhere), ["avans"])
        self.assertEqual(p.close_window(), 0)

    def test_file_named_uploads_stops_start_up_before_any_window(self):
        p = self.program
        open(p.path("uploads"), "w").close()
        p.start()
        status = p.finish()
        self.assertNotEqual(status, 0)
        self.assertIn(b"uploads", p.stderr)
        self.assertEqual(p.stdout, b"")
        self.assertFalse(os.path.exists(p.home_path("fake-chrome.args")))

    def test_database_that_cannot_be_opened_stops_start_up(self):
        p = self.program
        os.makedirs(p.path("receipts.db"))
        p.start()
        self.assertNotEqual(p.finish(), 0)
        self.assertNotEqual(p.stderr, b"")
        self.assertFalse(os.path.exists(p.home_path("fake-chrome.args")))

    def assert_prompt_then_normal_end(self, stdin=b"\n"):
        p = self.program
        p.wait_for_output(PROMPT)
        # The prompt waits for Enter: the program sits reading its input, still running.
        def waiting():
            if p.process.poll() is not None:
                raise AssertionError("the program did not wait for Enter")
            return reading_stdin(p.process.pid)
        wait_until("the program to read its input", waiting)
        self.assertEqual(p.finish(stdin), 0)
        self.assertEqual(p.stdout, PROMPT)  # no line break after it, no message
        self.assertTrue(os.path.isfile(p.path("receipts.db")))  # set-up was done

    def test_browser_that_fails_leaves_the_prompt(self):
        p = self.program
        broken = os.path.join(p.root, "broken-browser")
        os.makedirs(broken)
        with open(os.path.join(broken, "google-chrome"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(broken, "google-chrome"), 0o755)
        p.start(path_dirs=[broken, "/usr/bin", "/bin"])
        self.assert_prompt_then_normal_end(b"\n")

    def test_no_browser_leaves_the_prompt_and_end_of_input_ends_it(self):
        # Nothing on PATH; a browser at a well-known place has no display to open on.
        p = self.program
        empty = os.path.join(p.root, "empty-bin")
        os.makedirs(empty)
        p.start(path_dirs=[empty])
        self.assert_prompt_then_normal_end(b"")

    def test_port_taken_is_a_failed_window_call(self):
        holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(holder.close)
        # Connections of earlier tests may linger in TIME_WAIT; the listener is still exclusive.
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("127.0.0.1", 8000))
        holder.listen(1)
        p = self.program
        p.start()
        self.assert_prompt_then_normal_end(b"\n")
        self.assertFalse(os.path.exists(p.home_path("fake-chrome.args")))

    def test_helpers_of_the_window_end_before_its_profile_goes(self):
        # Chrome's helpers write into the profile for a while after the browser has gone.
        p = self.program
        p.start(extra_env={"FAKE_CHROME_HELPER_LINGER": "1"})
        p.wait_for_window()
        with open(p.home_path("fake-chrome.helper.pid")) as f:
            helper = int(f.read())
        self.assertEqual(p.close_window(), 0)
        self.assertFalse(running(helper), "the program ended before the helper")
        # Had the profile gone first, the helper would have made it again.
        wait_until("the helper to end", lambda: not running(helper))
        self.assertEqual(os.listdir(p.home_path(".cache", "avans")), [])

    def test_leftovers_of_killed_runs_go_and_nothing_else(self):
        p = self.program
        cache = p.home_path(".cache", "avans")
        downloads = p.home_path("Downloads")
        gone = [
            plant(os.path.join(cache, "start-" + HEX16 + ".html")),
            plant(os.path.join(cache, "profile-Ab3xY9"), folder=True),
            plant(p.path(".ai_settings.json." + HEX16 + ".tmp")),
            plant(p.home_path(".config", "avans", ".key." + HEX16 + ".tmp")),
            plant(p.path("uploads", HEX32 + ".jpg")),
            plant(os.path.join(downloads, "." + HEX32 + ".xlsx.tmp")),
            plant(p.path("." + HEX32 + ".xlsx.tmp")),
            plant(p.path(".avans-" + HEX16 + ".tmp")),
            plant(p.home_path(".config", "avans", ".avans-" + HEX16 + ".tmp")),
            plant(os.path.join(downloads, ".avans-" + HEX16 + ".tmp")),
            plant(os.path.join(downloads, "Резервная_копия_20240501_101500.zip.Ab3xY9")),
        ]
        kept = [
            plant(os.path.join(cache, "notes.txt")),
            plant(os.path.join(cache, "profile-notes"), folder=True),
            plant(p.path(".ai_settings.json.tmp")),
            plant(p.path("uploads", "left-behind.jpg")),
            plant(p.path("uploads", HEX32 + ".jpg.bak")),
            plant(os.path.join(downloads, "АО-1_7_20240501_101500.xlsx")),
            plant(os.path.join(downloads, HEX32 + ".xlsx.tmp")),
            plant(os.path.join(downloads, "Резервная_копия_20240501_101500.zip")),
            plant(os.path.join(downloads, "Резервная_копия_20240501_101500.zip.bak")),
            plant(p.path("uploads", ".avans-" + HEX16 + ".tmp")),
            # Matching, but changed a moment ago: possibly a file that is being written.
            plant(p.path("uploads", HEX16 + HEX16[::-1] + ".png"), age=0),
        ]
        p.start()
        p.wait_for_window()  # the leftovers go before the window opens
        for path in gone:
            self.assertFalse(os.path.exists(path), path)
        for path in kept:
            self.assertTrue(os.path.exists(path), path)
        self.assertEqual(p.close_window(), 0)

    def test_receipt_photos_whose_receipt_is_gone_go_at_start(self):
        p = self.program
        p.start()
        token = token_of(p.wait_for_window())
        _, created = call(token, "py_create_report", ["1", "2024-05-01"])
        self.assertEqual(p.close_window(), 0)
        receipt = "0123456789abcdef" * 2
        with sqlite3.connect(p.path("receipts.db")) as db:
            db.execute("INSERT INTO receipts (id, report_id, total_amount, items_json) "
                       "VALUES (?, ?, 5, '[]')", (receipt, created["report_id"]))
        db.close()
        photos = p.path("receipt_images")
        gone = [plant(os.path.join(photos, HEX16[::-1] * 2 + ".jpg")),
                plant(os.path.join(photos, ".avans-" + HEX16 + ".tmp"))]
        kept = [plant(os.path.join(photos, receipt + ".png")),
                plant(os.path.join(photos, HEX32 + ".png"), age=0),
                plant(os.path.join(photos, "notes.txt"))]

        p.start()
        token = token_of(p.wait_for_window())
        for path in gone:
            self.assertFalse(os.path.exists(path), path)
        for path in kept:
            self.assertTrue(os.path.exists(path), path)
        self.assertEqual(call(token, "py_get_receipt_image", [receipt]),
                         (200, {"success": True, "file_data": "eA==", "mime_type": "image/png"}))
        self.assertEqual(p.close_window(), 0)


if __name__ == "__main__":
    unittest.main()
