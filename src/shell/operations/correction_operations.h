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

// {success: true} once the picture (`base64_data`, the file's bytes in Base64, and `file_name`,
// the name the user's file had) is kept as the photo of a stored receipt that has none
// (editing/receipt_photo.h); the failure envelope with its message otherwise.
Json py_attach_receipt_photo(const Json& receipt_id, const Json& base64_data,
                             const Json& file_name);

}  // namespace avans::shell
