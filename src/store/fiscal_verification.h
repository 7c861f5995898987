// What the tax service's fiscal data operator said of a receipt when it was checked, kept in the
// program's own table receipt_fiscal_checks beside receipt_fiscal (one row per receipt, the last
// definite answer; removed with the receipt): "verified" (the operator holds the document the QR
// code names), "not_found" (the service said it knows no such receipt) or "mismatch" (it
// answered with another document). A failure of the service (try later, no answer) leaves the
// row as it was. `operation` is the operator's kind of operation: 2, a return of a sale, is no
// expense, and the review says so. `found` is what the operator's answer held, as one-line JSON.
// The review of a report reads these rows on its own connection: `fiscal_verified` per
// receipt (when and what) and the findings "fiscal_not_found" and "fiscal_return".
#pragma once

#include <string>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

class Connection;

// The statements that make receipt_fiscal_checks and its trigger, in order.
extern const char* const kCreateFiscalChecks[2];

struct FiscalCheckRecord {
  std::string status;  // "verified", "not_found" or "mismatch"
  int operation = 0;   // the operator's operationType; 0 when it gave none
  Json found = Json::object();
};

// Writes the receipt's row (replacing the one before), stamped with the local time; nothing when
// no receipt has that identifier any more.
void db_record_fiscal_check(const RecordId& receipt_id, const FiscalCheckRecord& record);

// The receipt's row as a map in column order, `found` parsed; null when it has none.
Json db_get_fiscal_check(const RecordId& receipt_id);

struct FiscalCheckReview {
  // receipt id -> {checked_at, return, supplier_name, inn, receipt_date, total_amount,
  // items_count}, for the receipts the operator verified
  Json verified = Json::object();
  // receipt id -> its fiscal_not_found or fiscal_return finding
  Json findings = Json::object();
};

FiscalCheckReview review_fiscal_checks(Connection& db, const RecordId& report_id);

}  // namespace avans::store
