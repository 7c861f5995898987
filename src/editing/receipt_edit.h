// Receipts that the user corrects beside their photo or types by hand. The page sends the
// fields as the user typed them; they are made uniform as a model's reading is (the ИНН to its
// digits, an empty item list to the generic item) and the amounts are read as numbers, so a
// corrected receipt is stored, counted and exported like a recognised one. No model is asked.
#pragma once

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::editing {

// The keys of `data` that are taken: receipt_date, receipt_number, supplier_name, inn,
// total_amount, items (a list of {name, quantity, price, amount}), debit_account,
// document_number, accepted_amount (the sum accepted for the books: null or blank for the
// reported total, 0 refuses the receipt, never above the total), vat_amount (null or blank
// when not known) and document_kind (the kind of document: "Кассовый чек", "Товарный чек",
// "Акт" or any other text; left empty it is "Кассовый чек"); any other key is ignored. Both
// amounts are read as the total is.
//
// Returns the receipt record as py_get_report lists it. Throws std::runtime_error: "Чек не
// найден" for an identifier that names no receipt, a message naming the field for a total that
// is no finite number or an item amount that is no number.
Json update_receipt(const RecordId& receipt_id, const Json& data);

// A receipt typed by hand under `report_id`, from the same keys as a correction; a missing or
// empty item list becomes the generic item, as for a model's reading. A photo comes as
// `image_base64` (the file's bytes in Base64) and `file_name` (whose extension gives its type,
// as in the intake). Stored like a receipt of the intake (new record identifier, created_at,
// running totals; the report is not looked up).
//
// Returns the stored receipt record as py_get_report lists it. Throws std::runtime_error with
// the message of the field that is wrong.
Json add_manual_receipt(const RecordId& report_id, const Json& data);

}  // namespace avans::editing
