// What the fiscal data of receipts' QR codes (store/receipt_fiscal.h) tells the review of a
// report, read on the caller's connection so that it belongs to the same reading as the
// report's other checks: "fiscal_mismatch", the QR code's total is more than a kopeck away from
// the stored total, or its date is not the stored date; with `qr_date` ("ДД.ММ.ГГГГ"),
// `qr_total`, and the stored `receipt_date` and `total_amount`. (The receipts of the same
// fiscal document are found with the other duplicates, store/duplicate_checks.h.)
// A receipt's row on the page shows a mark when its fiscal data was read and agrees.
#pragma once

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

class Connection;

struct FiscalReview {
  Json mismatches = Json::object();  // receipt id -> its fiscal_mismatch finding
  // receipt id -> {qr_date, qr_total, agrees}, for every receipt of the report with fiscal data
  Json receipts = Json::object();
};

FiscalReview review_fiscal_data(Connection& db, const RecordId& report_id);

}  // namespace avans::store
