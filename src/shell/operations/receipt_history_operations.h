// The page's operation on the history of one receipt (store/receipt_history.h): its first
// reading and every later change, oldest first.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

// {success: true, history: [{kind, field, old_value, new_value, changed_at}, ...]}, or the
// failure envelope: "Чек не найден" for an identifier that names no receipt.
Json py_get_receipt_history(const Json& receipt_id);

}  // namespace avans::shell
