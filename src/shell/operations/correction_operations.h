// The page's operations on receipts the user corrects beside their photo or types by hand
// (editing/receipt_edit.h): each turns the edit's stored record or its error into the page's
// answer.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

// {success: true, receipt: the receipt record as py_get_report lists it}, or the failure
// envelope: "Чек не найден" for an identifier that names no receipt, a message naming the
// field for a total that is no finite number or an item amount that is no number.
Json py_update_receipt(const Json& receipt_id, const Json& data);

// {success: true, receipt: the stored receipt record as py_get_report lists it}, or the failure
// envelope with the message of the field that is wrong.
Json py_add_manual_receipt(const Json& report_id, const Json& data);

}  // namespace avans::shell
