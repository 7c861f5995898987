"""The whole program from start to end: folders, the window's switches, the protocol of the web
shell, the failures of set-up and of the window call."""

import os
import socket
import stat
import time
import unittest

from program_run import PROMPT, Program, call, sha256, token_of


EXPOSED = [
    "py_get_settings", "py_save_settings", "py_get_reports", "py_create_report", "py_get_company",
    "py_save_company", "py_get_employees", "py_add_employee", "py_update_employee",
    "py_delete_employee", "py_export_template", "py_get_report", "py_update_report",
    "py_delete_report", "py_delete_receipt", "py_add_receipt_to_report", "py_export_excel"]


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
        self.assertEqual(len(args), 7 if os.geteuid() == 0 else 6, args)
        self.assertTrue(args[0].startswith("--app=file://" + cache + "/"), args[0])
        self.assertEqual(args[1:3], ["--window-size=1200,850", "--disable-http-cache"])
        self.assertTrue(args[3].startswith("--user-data-dir=" + cache + "/"), args[3])
        self.assertEqual(args[4:6], ["--no-first-run", "--no-default-browser-check"])
        if os.geteuid() == 0:
            self.assertEqual(args[6], "--no-sandbox")
        self.assertNotIn(token, " ".join(args))  # never on the command line

        start_file = args[0][len("--app=file://"):]
        self.assertEqual(stat.S_IMODE(os.stat(start_file).st_mode), 0o600)
        with open(start_file) as f:
            self.assertIn(url, f.read())

        self.assertTrue(os.path.isdir(p.path("uploads")))
        self.assertTrue(os.path.isfile(p.path("receipts.db")))
        self.assertFalse(os.path.exists(p.path("ai_settings.json")))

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

        p.start()
        token = token_of(p.wait_for_window())
        self.assertEqual(sha256(p.path("receipts.db")), before)
        self.assertEqual(os.listdir(p.path("uploads")), ["left-behind.jpg"])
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
        # The prompt waits for Enter: the program is still there a moment later.
        time.sleep(1.0)
        self.assertIsNone(p.process.poll(), "the program did not wait for Enter")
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


if __name__ == "__main__":
    unittest.main()
