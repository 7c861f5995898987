/*
 * Keeps the latest outcome of checking a receipt with the tax service and turns the stored
 * outcomes into what a report's review shows. Recording replaces the receipt's earlier row, so
 * there is at most one per receipt. It can be read back alone, or for a whole report on the
 * caller's connection, where the status decides between verified data and a finding.
 */
#include "store/fiscal_verification.h"

#include "common/json_parse.h"
#include "common/local_time.h"
#include "store/connection.h"

namespace avans::store {

// The `receipts` table must exist before the second statement runs, since SQLite refuses a trigger
// on a missing table.
const char* const kCreateFiscalChecks[2] = {
    "CREATE TABLE IF NOT EXISTS receipt_fiscal_checks ("
    "receipt_id TEXT PRIMARY KEY, "
    "status TEXT, "
    "checked_at TEXT, "
    "operation INTEGER, "
    "found TEXT)",

    // A verdict left behind by a deleted receipt would never belong to another.
    "CREATE TRIGGER IF NOT EXISTS receipt_fiscal_checks_follow_receipt AFTER DELETE ON receipts "
    "BEGIN DELETE FROM receipt_fiscal_checks WHERE receipt_id = OLD.id; END",
};

namespace {

// Gives an object in every case it returns: NULL, or text that parses to a list or a number,
// becomes {}. Callers can therefore go through its fields without checking.
Json parsed_found(const Json& column) {
  if (!column.is_string()) return Json::object();
  Json found = parse_json_text(column.get_ref<const std::string&>());
  return found.is_object() ? found : Json::object();
}

Json finding(const Json& receipt_id, const char* kind, const std::string& message) {
  Json entry = Json::object();
  entry["receipt_id"] = receipt_id;
  entry["kind"] = kind;
  entry["message"] = message;
  return entry;
}

}  // namespace

void db_record_fiscal_check(const RecordId& receipt_id, const FiscalCheckRecord& record) {
  Connection db;
  Transaction tx(db);
  // Selecting the identifier from `receipts` means that a receipt deleted while its check was
  // under way yields no row, and nothing is written. The fifth placeholder is the one in WHERE.
  Statement write(db,
                  "INSERT OR REPLACE INTO receipt_fiscal_checks "
                  "(receipt_id, status, checked_at, operation, found) "
                  "SELECT id, ?, ?, ?, ? FROM receipts WHERE id = ?");
  // An operation of 0 is stored as NULL.
  write.bind(1, record.status)
      .bind(2, local_timestamp())
      .bind(3, record.operation == 0 ? Json(nullptr) : Json(record.operation))
      .bind(4, to_json_line(record.found))
      .bind(5, receipt_id.value(), "receipt_id")
      .run();
  tx.commit();
}

// Returns null when the receipt has no recorded check, which differs from a row whose `found` is
// {}.
Json db_get_fiscal_check(const RecordId& receipt_id) {
  Connection db;
  Statement select(db, "SELECT * FROM receipt_fiscal_checks WHERE receipt_id = ?");
  select.bind(1, receipt_id.value(), "receipt_id");
  if (!select.step()) return nullptr;
  Json row = select.row();
  row["found"] = parsed_found(row["found"]);
  return row;
}

FiscalCheckReview review_fiscal_checks(Connection& db, const RecordId& report_id) {
  FiscalCheckReview review;
  Statement select(db,
                   "SELECT c.receipt_id, c.status, c.checked_at, c.operation, c.found "
                   "FROM receipt_fiscal_checks c JOIN receipts r ON r.id = c.receipt_id "
                   "WHERE r.report_id = ?");
  select.bind(1, report_id.value(), "report_id");
  while (select.step()) {
    const Json id = select.column(0);
    const std::string key = id.is_string() ? id.get<std::string>() : id.dump();
    const Json status = select.column(1);
    // A NULL operation is not equal to 2, so it counts as no return.
    const bool is_return = select.column(3) == Json(2);
    if (status == "verified") {
      Json entry = Json::object();
      entry["checked_at"] = select.column(2);
      entry["return"] = is_return;
      const Json found = parsed_found(select.column(4));
      // Copied last, so a field of `found` called `checked_at` or `return` takes the place of the
      // value set above.
      for (auto it = found.begin(); it != found.end(); ++it) entry[it.key()] = *it;
      review.verified[key] = std::move(entry);
      // A return appears twice, as verified data and as a finding, because the receipt is genuine
      // but is no expense. The flag is used here since `entry` has been moved from.
      if (is_return) {
        review.findings[key] =
            finding(id, "fiscal_return",
                    "По данным ФНС это чек возврата прихода: он не расход, уберите его из отчета");
      }
    } else if (status == "not_found") {
      // A receipt that was not found gets a finding but no verified data; a status other than
      // these two adds nothing to the review.
      review.findings[key] =
          finding(id, "fiscal_not_found", "Сервис проверки чеков ФНС не нашел этот чек");
    }
  }
  return review;
}

}  // namespace avans::store
