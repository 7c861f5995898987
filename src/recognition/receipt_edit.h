// Receipts that the user corrects beside their photo or types by hand. The page sends the
// fields as the user typed them; they are made uniform as a model's reading is (the ИНН to its
// digits, an empty item list to the generic item) and the amounts are read as numbers, so a
// corrected receipt is stored, counted and exported like a recognised one.
#pragma once

#include "common/json_text.h"

namespace avans {

// The keys of `data` that are taken: receipt_date, receipt_number, supplier_name, inn,
// total_amount, items (a list of {name, quantity, price, amount}), debit_account,
// document_number; any other key is ignored.
//
// {success: true, receipt: the receipt record as py_get_report lists it}, or the failure
// envelope: "Чек не найден" for an identifier that names no receipt, a message naming the
// field for a total that is no finite number or an item amount that is no number.
Json py_update_receipt(const Json& receipt_id, const Json& data);

}  // namespace avans
