/*
 * Turns an identifier sent by the page into a store call and shapes the outcome as an answer
 * envelope. The RecordId is built inside the wrapped callback, so an identifier it refuses becomes
 * a failure answer as well.
 */
#include "shell/operations/receipt_operations.h"

#include <optional>
#include <utility>

#include "common/base64.h"
#include "common/record_id.h"
#include "shell/operations/envelope.h"
#include "store/receipt_images.h"
#include "store/reports.h"

namespace avans::shell {

Json py_delete_receipt(const Json& receipt_id) {
  return enveloped([&] {
    store::db_delete_receipt(RecordId(receipt_id));
    return succeeded();
  });
}

Json py_get_receipt_image(const Json& receipt_id) {
  return enveloped([&] {
    std::optional<store::ReceiptPhoto> photo = store::find_receipt_image(RecordId(receipt_id));
    // A missing photo is an expected outcome, answered directly without an exception.
    if (!photo) return failure_envelope("Изображение чека не найдено");
    Json result = Json::object();
    result["success"] = true;
    result["file_data"] = base64_encode(photo->bytes);
    result["mime_type"] = std::move(photo->mime_type);
    return result;
  });
}

}  // namespace avans::shell
