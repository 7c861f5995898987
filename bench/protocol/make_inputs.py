"""The protocol benchmark's stores, made without the Python peers' folder: the program's four
base tables (the program adds its later columns, own tables and indexes when it opens the file),
N reports, M receipts spread over them, and the reports the rows time:
  --k K      one report of exactly K receipts (repeatable);
  --items L  one report whose receipts hold exactly L item lines in all (repeatable).
Receipts are stored in time order, interleaved between reports, each with 1-5 items as the
program writes them (one-line JSON, ", " and ": ", Cyrillic as itself) and their sum as total;
every report's running totals equal its receipts. Prints one JSON object with the ids of the
special reports, in the form protocol_bench.py reads.

    python3 make_inputs.py DB --reports N --receipts M [--k K ...] [--items L ...] [--seed S]
"""
import argparse
import datetime as dt
import json
import os
import random
import sqlite3
import sys
import uuid

CREATE = [
    "CREATE TABLE reports (id TEXT PRIMARY KEY, report_number TEXT, report_date TEXT, "
    "created_at TEXT, status TEXT DEFAULT 'draft', total_amount REAL DEFAULT 0, "
    "total_count INTEGER DEFAULT 0, notes TEXT)",
    "CREATE TABLE receipts (id TEXT PRIMARY KEY, report_id TEXT, receipt_number TEXT, "
    "receipt_date TEXT, supplier_name TEXT, inn TEXT, total_amount REAL, items_json TEXT, "
    "created_at TEXT, FOREIGN KEY (report_id) REFERENCES reports (id) ON DELETE CASCADE)",
    "CREATE TABLE company (id INTEGER PRIMARY KEY, name TEXT, inn TEXT, okpo TEXT, "
    "director_name TEXT, director_position TEXT, chief_accountant TEXT, accountant TEXT, "
    "updated_at TEXT)",
    "CREATE TABLE employees (id TEXT PRIMARY KEY, full_name TEXT, position TEXT, "
    "department TEXT, personnel_number TEXT, is_active INTEGER DEFAULT 1, created_at TEXT)",
]

GOODS = ["Бумага А4", "Ручка шариковая", "Картридж", "Папка-скоросшиватель", "Бензин АИ-95",
         "Кофе молотый", "Скрепки", "Батарейки АА", "Степлер", "Маркер"]
UNITS = ["шт", "уп", "л", "кг"]
SELLERS = [("ООО «Канцтовары»", "7707083893"), ("АО «Топливо»", "7736050003"),
           ("ИП Иванов И. И.", "500100732259")]


def items(rnd, count):
    out = []
    for _ in range(count):
        quantity = rnd.randint(1, 5)
        price = rnd.randint(100, 500000) / 100
        out.append({"name": rnd.choice(GOODS), "quantity": quantity, "unit": rnd.choice(UNITS),
                    "price": price, "amount": round(quantity * price, 2)})
    return out


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("db")
    ap.add_argument("--reports", type=int, required=True)
    ap.add_argument("--receipts", type=int, required=True)
    ap.add_argument("--k", type=int, action="append", default=[])
    ap.add_argument("--items", type=int, action="append", default=[])
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args(argv[1:])
    rnd = random.Random(a.seed)
    if os.path.exists(a.db):
        os.remove(a.db)
    conn = sqlite3.connect(a.db)
    for statement in CREATE:
        conn.execute(statement)
    conn.execute("INSERT INTO company (id, name, inn) VALUES (1, 'ООО «Ромашка»', '7707083893')")

    reports = [str(uuid.UUID(int=rnd.getrandbits(128))) for _ in range(a.reports)]
    out = {"path": a.db, "reports": a.reports, "receipts": a.receipts, "k_reports": {},
           "items_reports": {}}
    plan = []  # (report, item count) per receipt
    special = 0
    for k in a.k:
        rid = reports[special]
        special += 1
        out["k_reports"][str(k)] = rid
        plan += [(rid, rnd.randint(1, 5)) for _ in range(k)]
    for lines in a.items:
        rid = reports[special]
        special += 1
        counts = []
        while sum(counts) < lines:
            counts.append(min(rnd.randint(1, 5), lines - sum(counts)))
        out["items_reports"][str(lines)] = {"id": rid, "receipts": len(counts)}
        plan += [(rid, c) for c in counts]
    others = reports[special:] or reports
    plan += [(rnd.choice(others), rnd.randint(1, 5)) for _ in range(a.receipts - len(plan))]
    rnd.shuffle(plan)

    start = dt.datetime(2023, 1, 1, 9, 0, 0)
    totals = {rid: [0.0, 0] for rid in reports}
    rows = []
    for n, (rid, count) in enumerate(plan):
        when = start + dt.timedelta(seconds=97 * n, microseconds=rnd.randint(0, 999999))
        got = items(rnd, count)
        total = round(sum(i["amount"] for i in got), 2)
        seller, inn = rnd.choice(SELLERS)
        rows.append((str(uuid.UUID(int=rnd.getrandbits(128))), rid, f"Ч-{n}",
                     when.date().isoformat(), seller, inn, total,
                     json.dumps(got, ensure_ascii=False), when.isoformat()))
        totals[rid][0] += total
        totals[rid][1] += 1
    conn.executemany("INSERT INTO receipts VALUES (?,?,?,?,?,?,?,?,?)", rows)
    conn.executemany(
        "INSERT INTO reports (id, report_number, report_date, created_at, total_amount, "
        "total_count) VALUES (?,?,?,?,?,?)",
        [(rid, str(i + 1), "2024-03-05", (start + dt.timedelta(minutes=i)).isoformat(),
          round(totals[rid][0], 2), totals[rid][1]) for i, rid in enumerate(reports)])
    conn.commit()
    conn.close()
    print(json.dumps(out, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
