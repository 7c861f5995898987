// The checks of a report's receipts that an accountant makes against each photo, done for the
// whole report at once: each finding is a map {receipt_id, kind, message, ...} with the fields
// its kind needs and the message in Russian. Kinds, in the order they are listed for each
// receipt (receipts oldest first):
//  - "inn_invalid": the seller's ИНН is missing, is not 10 or 12 digits, or its check digits are
//    wrong; with `inn`.
//  - "duplicate": another receipt, in this report or another, has the same ИНН, date, number
//    and total (to the kopeck); with `other_receipt_id`, `other_report_id` and
//    `other_report_number`. Receipts with neither ИНН, date nor number are not compared, nor
//    two whose QR codes name different fiscal documents. Another receipt with the same fiscal
//    document is a duplicate for certain, marked `certain`. At most ten are listed for a
//    receipt; the tenth then tells how many more there are (`more_duplicates`,
//    store/duplicate_checks.h).
//  - "fiscal_mismatch": the QR code's date or total is not the stored one
//    (store/fiscal_checks.h).
//  - "items_mismatch": the items' amounts add up to more than one kopeck away from the total;
//    with `items_total` and `total_amount` (the amounts as counted).
//  - "date_out_of_range": the receipt date is no date (common/calendar_date.h), lies in the
//    future, or lies after the report's date; with `receipt_date`, `reason` ("not_a_date",
//    "future" or "after_report_date", the first that applies) and, for the last, `report_date`.
//  - "total_missing": the total is null, not a number, zero or negative; with `total_amount`.
//  - "fiscal_not_found" and "fiscal_return": what the tax service's check last said of the
//    receipt (store/fiscal_verification.h).
#pragma once

#include <optional>

#include "common/calendar_date.h"
#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

// The review of one report: the findings of its receipts (an empty list when there are none)
// and the fiscal data of its receipts as store/fiscal_checks.h describes it (`receipts`), and
// the receipts the tax service verified (store/fiscal_verification.h).
struct ReportReview {
  Json checks;
  Json fiscal;
  Json fiscal_verified = Json::object();
};

// The review of the report, or nothing when no report has that identifier. `today` decides
// what lies in the future.
std::optional<ReportReview> db_check_report(const RecordId& report_id,
                                            const CalendarDate& today = local_today());

}  // namespace avans::store
