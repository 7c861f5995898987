// What the fiscal data of receipts' QR codes (store/receipt_fiscal.h) tells the review of a
// report, read on the caller's connection so that it belongs to the same reading as the
// report's other checks:
//  - "fiscal_mismatch": the QR code's total is more than a kopeck away from the stored total, or
//    its date is not the stored date; with `qr_date` ("ДД.ММ.ГГГГ"), `qr_total`, and the stored
//    `receipt_date` and `total_amount`;
//  - "duplicate" with `certain` true: another receipt, in any report, has the same fiscal drive,
//    document and sign, whatever the model read; with `other_receipt_id`, `other_report_id`
//    and `other_report_number` like the duplicates found by the receipts' fields.
// A receipt's row on the page shows a mark when its fiscal data was read and agrees.
#pragma once

#include "common/json_text.h"

namespace avans {

class Connection;

struct FiscalReview {
  Json mismatches = Json::object();  // receipt id -> its fiscal_mismatch finding
  Json duplicates = Json::object();  // receipt id -> its certain duplicate findings, in order
  // receipt id -> {qr_date, qr_total, agrees}, for every receipt of the report with fiscal data
  Json receipts = Json::object();
};

FiscalReview review_fiscal_data(Connection& db, const Json& report_id);

// Whether two receipts' fiscal data names two different fiscal documents: then they are no
// duplicates of each other, however alike their fields.
constexpr const char* kDifferentFiscalDocuments =
    "(fr.fn IS NOT NULL AND fo.fn IS NOT NULL AND "
    "(fr.fn <> fo.fn OR fr.fd <> fo.fd OR fr.fp <> fo.fp))";

}  // namespace avans
