#include "store/receipt_keys.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/json_text.h"
#include "common/record_id.h"
#include "store/connection.h"
#include "store/receipt_total.h"

namespace avans::store {

const char* const kCreateReceiptKeys[5] = {
    "CREATE TABLE IF NOT EXISTS receipt_keys ("
    "receipt_id TEXT PRIMARY KEY, "
    "inn TEXT, "
    "receipt_date TEXT, "
    "receipt_number TEXT, "
    "kopecks REAL)",

    "CREATE INDEX IF NOT EXISTS idx_receipt_keys_duplicate ON receipt_keys "
    "(inn, receipt_date, receipt_number, kopecks)",

    // A key is dropped whenever its receipt's row is written by anything: the program writes
    // the key again itself; another writer leaves it missing, never wrong, until the next start
    // writes it. Plain SQL only, so that such a writer works without the program's function.
    "CREATE TRIGGER IF NOT EXISTS receipt_keys_follow_insert AFTER INSERT ON receipts "
    "BEGIN DELETE FROM receipt_keys WHERE receipt_id = NEW.id; END",

    "CREATE TRIGGER IF NOT EXISTS receipt_keys_follow_update AFTER UPDATE OF id, inn, "
    "receipt_date, receipt_number, total_amount ON receipts "
    "BEGIN DELETE FROM receipt_keys WHERE receipt_id IN (OLD.id, NEW.id); END",

    "CREATE TRIGGER IF NOT EXISTS receipt_keys_follow_delete AFTER DELETE ON receipts "
    "BEGIN DELETE FROM receipt_keys WHERE receipt_id = OLD.id; END",
};

namespace {

// The key's columns from a receipts row: the very expressions receipts were once compared by.
constexpr const char* kKeyOfRow =
    "INSERT OR REPLACE INTO receipt_keys (receipt_id, inn, receipt_date, receipt_number, kopecks) "
    "SELECT id, trim(coalesce(inn, '')), trim(coalesce(receipt_date, '')), "
    "trim(coalesce(receipt_number, '')), receipt_kopecks(total_amount) FROM receipts ";

// The value as a statement's column reads it (store/connection.h), counted as a running total.
void receipt_kopecks(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_value* value = argv[0];
  Json total;
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      total = static_cast<std::int64_t>(sqlite3_value_int64(value));
      break;
    case SQLITE_FLOAT:
      total = sqlite3_value_double(value);
      break;
    case SQLITE_NULL:
      break;
    default: {  // text, and a blob as its bytes
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      total = bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                    : std::string();
    }
  }
  sqlite3_result_double(context, std::round(counted_total(total) * 100));
}

}  // namespace

void register_receipt_key_function(sqlite3* db) {
  sqlite3_create_function_v2(db, "receipt_kopecks", 1,
                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             receipt_kopecks, nullptr, nullptr, nullptr);
}

void write_receipt_key(Connection& db, const RecordId& receipt_id) {
  Statement(db, std::string(kKeyOfRow) + "WHERE id = ?")
      .bind(1, receipt_id.value(), "receipt_id")
      .run();
}

void write_missing_receipt_keys(Connection& db) {
  // At an ordinary start every key is there. The triggers keep a key only beside its receipt,
  // so as many keys as receipts means none is missing; the engine counts the rows of both
  // without reading them.
  {
    Statement counts(
        db, "SELECT (SELECT count(*) FROM receipts) = (SELECT count(*) FROM receipt_keys)");
    if (counts.step() && counts.column(0) == 1) return;
  }
  Transaction tx(db);
  Statement(db, std::string(kKeyOfRow) +
                    "WHERE id IN (SELECT r.id FROM receipts r WHERE r.id IS NOT NULL AND NOT "
                    "EXISTS (SELECT 1 FROM receipt_keys k WHERE k.receipt_id = r.id))")
      .run();
  tx.commit();
}

}  // namespace avans::store
