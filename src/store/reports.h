// Advance reports and their receipts, with the report's running totals (total_amount,
// total_count) kept in step by receipt addition and deletion. A receipt total or item amount
// beyond a trillion rubles is refused by every write of a receipt (store/receipt_total.h), and
// no write leaves a report's total infinite. Every write of a receipt keeps its duplicate key
// (store/receipt_keys.h) in the same transaction, is refused while its report is approved or
// closed (store/report_lock.h), checked in that transaction, and leaves its entry in the
// receipt's history (store/receipt_history.h). Deleting a receipt or a report
// removes the receipts' photos (store/receipt_images.h) once the deletion is committed. Store
// operations raise every failure (std::runtime_error with the engine's message) and commit nothing
// of a failed call. A report, receipt or employee id is bound as the value it carries
// (common/record_id.h): one that names no record finds nothing, one that cannot be stored is
// refused with the words for its field.
#pragma once

#include <optional>
#include <string>

#include "common/json_text.h"
#include "common/record_id.h"
#include "store/receipt_fiscal.h"
#include "store/receipt_images.h"

namespace avans::store {

class Connection;

std::string db_create_report(const Json& report_number, const Json& report_date,
                             const RecordId& employee_id = RecordId(nullptr),
                             const Json& expense_purpose = nullptr, const Json& advance_amount = 0);
// The report record, or null when no report has that identifier.
Json db_get_report(const RecordId& report_id);
// All report records, newest first.
Json db_get_all_reports();
// Of an approved or closed report only the status may change (store/report_lock.h); a status
// change is kept in the history of the report's receipts.
void db_update_report(const RecordId& report_id, const Json& data);
void db_delete_report(const RecordId& report_id);
// Stores a recognised receipt and adds its total to the report's running totals.
std::string db_add_receipt(const RecordId& report_id, const Json& receipt_data);
// The same, keeping `photo` (when it has bytes) as the new receipt's photo: the receipt is
// stored only once its photo is kept, and the photo goes again when storing fails. With
// `fiscal`, the fiscal data of its QR code is stored beside it in the same transaction.
std::string db_add_receipt(const RecordId& report_id, const Json& receipt_data,
                           const ReceiptPhoto& photo, const ReceiptFiscal* fiscal = nullptr);
// The same with the photo that `photo` is saving, the receipt stored under its identifier once
// the photo is committed.
std::string db_add_receipt(const RecordId& report_id, const Json& receipt_data,
                           ReceiptImageSave& photo, const ReceiptFiscal* fiscal = nullptr);
// A receipt typed by hand, stored as db_add_receipt stores a recognised one (with its photo when
// `photo` has bytes), and with its debit_account, document_number, accepted_amount and
// vat_amount as well (null when absent) and its document_kind (the column's default, "Кассовый
// чек", when absent). An accepted sum below zero or above the stored total is refused (in whole
// kopecks), as db_update_receipt refuses it.
std::string db_add_typed_receipt(const RecordId& report_id, const Json& receipt_data,
                                 const ReceiptPhoto& photo);
// The report's receipt records, oldest first, each ending with its decoded `items`.
Json db_get_receipts(const RecordId& report_id);
// db_get_report and db_get_receipts as the compact answer text of their results
// (to_json_compact of the value; nullopt for a null report), with the same failures. The list
// is appended to `out`, which is left as it was when the read fails.
std::optional<std::string> db_get_report_text(const RecordId& report_id);
void db_append_receipts_text(std::string& out, const RecordId& report_id);
void db_delete_receipt(const RecordId& receipt_id);
// One receipt record as db_get_receipts lists it, or null when no receipt has that identifier.
Json db_get_receipt(const RecordId& receipt_id);
// Sets the receipt columns that `fields` names among receipt_number, receipt_date,
// supplier_name, inn, total_amount, items (stored as items_json), debit_account,
// document_number, accepted_amount (null: as reported), vat_amount and document_kind, other keys
// ignored, values stored as they come; a row left with an accepted sum below zero or above its
// total is refused and nothing is written. When the total is among
// them, the report's running total moves by the difference of the counted totals (the rule of
// addition and deletion) in the same transaction. Returns the receipt record as it now stands,
// or null when no receipt has that identifier (nothing is written then).
Json db_update_receipt(const RecordId& receipt_id, const Json& fields);

// For init_db: the reports whose running total an earlier version left infinite get the sum
// of their receipts' totals again (beside other operations: its own transaction on `db`).
void recount_infinite_report_totals(Connection& db);

}  // namespace avans::store
