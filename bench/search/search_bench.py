"""The search across every report's receipts (py_search_receipts) in a store of 200,000
receipts, timed through the program's real protocol: the built program started on a store made
here, each query asked over one kept HTTP connection as the page asks. Prints, per query, the
median, the 95th percentile and the slowest of RUNS calls, with the number of results; beside
them the floor, py_get_company (a call that reads one row), and the one-time cost of the
program's first start on a store made outside it (its search table and receipt keys filled).

    unshare -n sh -c 'ip link set lo up; python3 bench/search/search_bench.py build'
"""
import http.client
import json
import os
import random
import sqlite3
import statistics
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from program_start import start_program  # noqa: E402

RECEIPTS = 200_000
REPORTS = 2_000
RUNS = 41

FORMS = ["ООО", "АО", "ПАО", "ИП"]
WORDS = ["Ромашка", "Лента", "Вектор", "Канцтовары", "Топливо", "Северный ветер", "Магнит",
         "Пятёрочка", "Строймаркет", "Технопарк", "Аптека", "Кофейня", "Гостиница", "Такси",
         "Автомойка", "Хозтовары", "Электроника", "Перекрёсток", "Книжный", "Типография"]


def make_store(folder):
    rnd = random.Random(7)
    db = sqlite3.connect(os.path.join(folder, "receipts.db"))
    db.executescript("""
    CREATE TABLE reports (id TEXT PRIMARY KEY, report_number TEXT, report_date TEXT,
      created_at TEXT, status TEXT DEFAULT 'draft', total_amount REAL DEFAULT 0,
      total_count INTEGER DEFAULT 0, notes TEXT);
    CREATE TABLE receipts (id TEXT PRIMARY KEY, report_id TEXT, receipt_number TEXT,
      receipt_date TEXT, supplier_name TEXT, inn TEXT, total_amount REAL, items_json TEXT,
      created_at TEXT, FOREIGN KEY (report_id) REFERENCES reports (id) ON DELETE CASCADE);
    CREATE TABLE company (id INTEGER PRIMARY KEY, name TEXT, inn TEXT, okpo TEXT,
      director_name TEXT, director_position TEXT, chief_accountant TEXT, accountant TEXT,
      updated_at TEXT);
    CREATE TABLE employees (id TEXT PRIMARY KEY, full_name TEXT, position TEXT,
      department TEXT, personnel_number TEXT, is_active INTEGER DEFAULT 1, created_at TEXT);
    """)
    # 4,000 sellers, each with its own ИНН: names of a form, one or two words and a number.
    sellers = []
    for i in range(4000):
        name = "%s «%s %s» %d" % (rnd.choice(FORMS), rnd.choice(WORDS), rnd.choice(WORDS), i)
        inn = "".join(rnd.choice("0123456789") for _ in range(rnd.choice((10, 12))))
        sellers.append((name, inn))
    reports = [uuid.uuid4().hex for _ in range(REPORTS)]
    db.executemany("INSERT INTO reports (id, report_number, report_date, created_at) "
                   "VALUES (?, ?, '01.03.2026', ?)",
                   [(r, str(i + 1), "2026-01-01T00:00:%06d" % i) for i, r in enumerate(reports)])
    rows = []
    for i in range(RECEIPTS):
        name, inn = rnd.choice(sellers)
        rows.append((uuid.uuid4().hex, reports[i % REPORTS], str(rnd.randint(1, 99999)),
                     "%02d.%02d.2026" % (rnd.randint(1, 28), rnd.randint(1, 12)), name, inn,
                     rnd.randint(100, 5_000_000) / 100, "[]", "2026-02-01T00:00:00.%06d" % i))
    # Two receipts a query finds alone, and a sum found among all.
    rows[1234] = rows[1234][:4] + ("ИП Единственный Продавец", "771234567890", 1234.5) + rows[1234][7:]
    db.executemany("INSERT INTO receipts VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()


class Client:
    def __init__(self, token):
        self.token = token
        self.conn = http.client.HTTPConnection("127.0.0.1", 8000, timeout=60)

    def call(self, name, *args):
        self.conn.request("POST", "/api/" + name, body=json.dumps(list(args)).encode(),
                          headers={"Host": "127.0.0.1:8000", "Content-Type": "application/json",
                                   "X-App-Token": self.token})
        response = self.conn.getresponse()
        return json.loads(response.read())


def timed(client, name, *args):
    times, answer = [], None
    for _ in range(RUNS):
        start = time.perf_counter()
        answer = client.call(name, *args)
        times.append((time.perf_counter() - start) * 1000)
    times.sort()
    return times, answer


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory(prefix="avans-search-bench-") as work:
        started = time.perf_counter()
        proc, token = start_program(build, work, prepare=make_store)
        print("first start on a store of %d receipts made outside the program: %.1f s "
              "(its search table and keys filled once)" % (RECEIPTS, time.perf_counter() - started))
        try:
            client = Client(token)
            rows = [("py_get_company (the floor)", "py_get_company", ())]
            for query in ["ромашка", "ооо «вектор", "Единственный", "7712345678", "4567",
                          "1 234,50", "12", "ромашка лента 99", "вектор вектор»", "нет такого"]:
                rows.append(("search " + repr(query), "py_search_receipts", (query,)))
            print("%-38s %8s %8s %8s %8s" % ("call", "median", "p95", "max", "results"))
            for label, name, args in rows:
                times, answer = timed(client, name, *args)
                found = ""
                if name == "py_search_receipts":
                    found = "%d%s" % (len(answer["receipts"]), "+" if answer["truncated"] else "")
                print("%-38s %6.2fms %6.2fms %6.2fms %8s" % (
                    label, statistics.median(times), times[int(len(times) * 0.95) - 1],
                    times[-1], found))
        finally:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
