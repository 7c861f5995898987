#include "store/database.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "store/connection.h"
#include "store/database_schema.h"
#include "store/fiscal_verification.h"
#include "store/form_columns.h"
#include "store/receipt_history.h"
#include "store/receipt_keys.h"
#include "store/receipt_search.h"
#include "store/reports.h"

namespace avans::store {
namespace schema {

const std::array<const char*, 4> kCreateTables = {
    "CREATE TABLE IF NOT EXISTS reports ("
    "id TEXT PRIMARY KEY, "
    "report_number TEXT, "
    "report_date TEXT, "
    "created_at TEXT, "
    "status TEXT DEFAULT 'draft', "
    "total_amount REAL DEFAULT 0, "
    "total_count INTEGER DEFAULT 0, "
    "notes TEXT)",

    "CREATE TABLE IF NOT EXISTS receipts ("
    "id TEXT PRIMARY KEY, "
    "report_id TEXT, "
    "receipt_number TEXT, "
    "receipt_date TEXT, "
    "supplier_name TEXT, "
    "inn TEXT, "
    "total_amount REAL, "
    "items_json TEXT, "
    "created_at TEXT, "
    "FOREIGN KEY (report_id) REFERENCES reports (id) ON DELETE CASCADE)",

    "CREATE TABLE IF NOT EXISTS company ("
    "id INTEGER PRIMARY KEY, "
    "name TEXT, "
    "inn TEXT, "
    "okpo TEXT, "
    "director_name TEXT, "
    "director_position TEXT, "
    "chief_accountant TEXT, "
    "accountant TEXT, "
    "updated_at TEXT)",

    "CREATE TABLE IF NOT EXISTS employees ("
    "id TEXT PRIMARY KEY, "
    "full_name TEXT, "
    "position TEXT, "
    "department TEXT, "
    "personnel_number TEXT, "
    "is_active INTEGER DEFAULT 1, "
    "created_at TEXT)",
};

const std::array<const char*, 7> kColumnAdditions = {
    "ALTER TABLE reports ADD COLUMN employee_id TEXT",
    "ALTER TABLE reports ADD COLUMN currency TEXT DEFAULT 'RUB'",
    "ALTER TABLE reports ADD COLUMN expense_purpose TEXT",
    "ALTER TABLE receipts ADD COLUMN document_number TEXT",
    "ALTER TABLE receipts ADD COLUMN currency_amount REAL DEFAULT 0",
    "ALTER TABLE receipts ADD COLUMN debit_account TEXT",
    "ALTER TABLE reports ADD COLUMN advance_amount REAL DEFAULT 0",
};

const std::array<const char*, 4> kOwnColumnAdditions = {
    "ALTER TABLE company ADD COLUMN credit_account TEXT",
    "ALTER TABLE company ADD COLUMN default_debit_account TEXT",
    "ALTER TABLE receipts ADD COLUMN accepted_amount REAL",
    "ALTER TABLE receipts ADD COLUMN vat_amount REAL",
};

const std::array<const char*, 3> kCreateOwnTables = {
    "CREATE TABLE IF NOT EXISTS receipt_fiscal ("
    "receipt_id TEXT PRIMARY KEY, "
    "fn TEXT, "
    "fd TEXT, "
    "fp TEXT, "
    "time TEXT, "
    "sum REAL, "
    "operation INTEGER, "
    "raw_text TEXT)",

    "CREATE INDEX IF NOT EXISTS idx_receipt_fiscal_document ON receipt_fiscal (fn, fd, fp)",

    // Whatever deletes a receipt (its own deletion, its report's) takes its fiscal row along in
    // the same transaction; a row left behind would make a later receipt look a duplicate.
    "CREATE TRIGGER IF NOT EXISTS receipt_fiscal_follows_receipt AFTER DELETE ON receipts "
    "BEGIN DELETE FROM receipt_fiscal WHERE receipt_id = OLD.id; END",
};

const std::array<const char*, 2> kCreateIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_receipts_report_created ON receipts (report_id, created_at)",
    "CREATE INDEX IF NOT EXISTS idx_reports_created ON reports (created_at)",
};

bool is_operational_refusal(int primary_code) {
  switch (primary_code) {
    case SQLITE_ERROR:  // above all: the column exists already
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_EMPTY:
    case SQLITE_SCHEMA:
      return true;
    default:
      return false;
  }
}

}  // namespace schema

namespace {

// Runs one schema statement on its own (each takes effect as it runs), passing over an
// operational refusal: the expected one is a column that exists already; the others leave
// the step undone and the operations that need it report the engine's message later.
void run_step(Connection& db, const char* sql) {
  try {
    db.exec(sql);
  } catch (const StoreError& e) {
    if (!schema::is_operational_refusal(e.code())) throw;
  }
}

// A database file made by an earlier version may be readable by every user; so may a journal
// left by a crash, which holds rows too. Both are closed to others at every start. What
// cannot be changed (a file of another owner) stays as it is: the engine decides whether it
// can work with it.
void keep_private(const std::filesystem::path& db_path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    platform::close_file_to_others(path_from_utf8(path_to_utf8(db_path) + suffix));
  }
}

// Runs one upgrade step that writes rows, passing over an operational refusal as run_step does.
template <typename Step>
void run_row_step(Step step) {
  try {
    step();
  } catch (const StoreError& e) {
    if (!schema::is_operational_refusal(e.code())) throw;
  }
}

}  // namespace

void init_db() {
  keep_private(platform::program_paths().db_path);
  Connection db;
  // Write-ahead logging: a reading operation never holds a writing one back (in the rollback
  // journal a long read kept every write waiting past its 5 seconds). The mode stays with the
  // file; on a file system that cannot share the log's memory the engine keeps its journal.
  run_step(db, "PRAGMA journal_mode = WAL");
  for (const char* sql : schema::kCreateTables) db.exec(sql);
  for (const char* sql : schema::kColumnAdditions) run_step(db, sql);
  for (const char* sql : schema::kOwnColumnAdditions) run_step(db, sql);
  for (const char* sql : schema::kFormColumnAdditions) run_step(db, sql);
  // An index only speeds reads up, so a missing one is passed over like a missing column;
  // a table of an old layout that lacks the indexed columns must not stop the program.
  for (const char* sql : schema::kCreateIndexes) run_step(db, sql);
  for (const char* sql : schema::kCreateOwnTables) db.exec(sql);
  for (const char* sql : kCreateReceiptKeys) db.exec(sql);
  for (const char* sql : kCreateFiscalChecks) db.exec(sql);
  for (const char* sql : kCreateReceiptHistory) db.exec(sql);
  run_row_step([&] { write_missing_receipt_keys(db); });
  run_row_step([&] { recount_infinite_report_totals(db); });
  run_row_step([&] { create_receipt_search(db); });
}

}  // namespace avans::store
