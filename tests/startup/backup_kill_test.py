"""The backup and the restore of the whole program cut by kill -9 at moments spread over their
length: after the next start the data is intact, and it is all the old data or all the new,
never a mixture (the reports, their receipts and the photos go together)."""

import glob
import os
import signal
import sqlite3
import threading
import time
import unittest
import uuid

from program_run import Program, call, children_of, token_of

PHOTOS = 160
PHOTO_BYTES = 256 * 1024


def write_state(program, reports):
    """Puts `reports` ({number: receipts}) in the stopped program's database, each receipt with
    a photo, in place of whatever was there."""
    photos = program.path("receipt_images")
    os.makedirs(photos, exist_ok=True)
    for name in os.listdir(photos):
        os.remove(os.path.join(photos, name))
    with sqlite3.connect(program.path("receipts.db")) as db:
        db.execute("DELETE FROM receipts")
        db.execute("DELETE FROM reports")
        for number, receipts in reports.items():
            report = uuid.uuid4().hex
            db.execute("INSERT INTO reports (id, report_number, report_date, created_at) "
                       "VALUES (?, ?, '01.03.2026', '2026-03-01T10:00:00')", (report, number))
            for i in range(receipts):
                receipt = uuid.uuid4().hex
                db.execute("INSERT INTO receipts (id, report_id, supplier_name, total_amount, "
                           "items_json, created_at) VALUES (?, ?, ?, 5, '[]', ?)",
                           (receipt, report, "ООО " + number, "2026-03-01T10:00:%02d" % (i % 60)))
                with open(os.path.join(photos, receipt + ".jpg"), "wb") as f:
                    f.write(os.urandom(PHOTO_BYTES))
    db.close()


def state_of(program):
    """What the stopped program's data holds: the reports with the photos of their receipts,
    once its integrity is checked."""
    with sqlite3.connect(program.path("receipts.db")) as db:
        assert db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
        rows = db.execute("SELECT p.report_number, r.id FROM receipts r "
                          "JOIN reports p ON p.id = r.report_id").fetchall()
    db.close()
    photos = sorted(n[:32] for n in os.listdir(program.path("receipt_images")))
    receipts = {}
    for number, receipt in rows:
        receipts.setdefault(number, []).append(receipt)
    return {number: len(ids) for number, ids in receipts.items()}, sorted(r for _, r in rows) == photos


class BackupKillTest(unittest.TestCase):
    def setUp(self):
        self.program = Program()
        self.addCleanup(self.program.close)
        p = self.program
        p.start()  # makes the database with its tables
        p.wait_for_window()
        self.assertEqual(p.close_window(), 0)

    def run_cut(self, operation, args, after):
        """Starts the program, asks it for `operation` and kills it -9 `after` seconds later (or
        lets it answer, when it is sooner). Returns the answer, or None when it was cut."""
        p = self.program
        p.start()
        token = token_of(p.wait_for_window())
        answer = []

        def ask():
            try:
                answer.append(call(token, operation, args))
            except OSError:
                pass  # the cut, as the page would see it

        asker = threading.Thread(target=ask)
        asked = time.monotonic()
        asker.start()
        asker.join(after)
        took = time.monotonic() - asked
        browsers = children_of(p.process.pid)
        if asker.is_alive():
            os.kill(p.process.pid, signal.SIGKILL)
            p.process.communicate()
            for pid in browsers:  # the window's browser leads a process group of its own
                try:
                    os.killpg(pid, signal.SIGKILL)
                except OSError:
                    pass
        else:
            self.assertEqual(p.close_window(), 0)
        asker.join()
        return (answer[0][1] if answer and answer[0][0] == 200 else None), took

    def restart(self):
        """A start after the cut, which finishes or drops what was cut, then a clean end."""
        p = self.program
        p.start()
        token = token_of(p.wait_for_window())
        status, reports = call(token, "py_get_reports")
        self.assertEqual(status, 200)
        self.assertEqual(p.close_window(), 0)
        self.assertFalse(os.path.exists(p.path("restore-staging")))
        return reports

    def kill_points(self, operation, args):
        """The moments to cut at, spread over the time one whole call takes."""
        answer, took = self.run_cut(operation, args, 600)
        self.assertTrue(answer and answer["success"], answer)
        return answer, [took * f for f in (0.05, 0.2, 0.4, 0.6, 0.8, 0.9, 0.97)]

    def test_a_backup_cut_leaves_the_data_as_it_was(self):
        p = self.program
        write_state(p, {"A": PHOTOS})
        before = state_of(p)
        _, points = self.kill_points("py_backup", [])
        for after in points:
            self.run_cut("py_backup", [], after)
            self.restart()
            self.assertEqual(state_of(p), before, "cut after %.3f s" % after)
        # A backup still works after the cuts.
        answer, _ = self.run_cut("py_backup", [], 600)
        self.assertTrue(answer["success"], answer)

    def test_a_restore_cut_leaves_the_old_data_or_the_new_whole(self):
        p = self.program
        write_state(p, {"A": PHOTOS})
        old = state_of(p)
        answer, _ = self.run_cut("py_backup", [], 600)
        backup = answer["path"]
        write_state(p, {"B": PHOTOS // 2, "C": PHOTOS // 2})
        new = state_of(p)
        self.assertNotEqual(old, new)

        # The first restore gives the moments; the data is put back to the new state each time.
        answer, points = self.kill_points("py_restore", [backup])
        self.assertEqual(state_of(p), old)
        seen = set()
        for after in points:
            write_state(p, {"B": PHOTOS // 2, "C": PHOTOS // 2})
            self.run_cut("py_restore", [backup], after)
            self.restart()
            now = state_of(p)
            self.assertIn(now, (old, new), "cut after %.3f s" % after)
            seen.add("old" if now == old else "new")
        # Copies of the replaced data may be left by cut restores; the backup itself is whole.
        self.assertTrue(glob.glob(os.path.join(os.path.dirname(backup), "*.zip")))
        print("states after the cuts:", sorted(seen))


if __name__ == "__main__":
    unittest.main()
