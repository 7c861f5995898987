// The page's operations on one stored receipt: deleting it and showing its kept photo. Both
// answer every failure with {"success": false, "error": <message>}.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

Json py_delete_receipt(const Json& receipt_id);
// {success, file_data: Base64, mime_type} for the receipt's kept photo, or the failure
// "Изображение чека не найдено".
Json py_get_receipt_image(const Json& receipt_id);

}  // namespace avans::shell
