/*
 * Fetches one receipt's history from the store and wraps it in a success answer for the page,
 * turning a null history into the not-found failure before anything is built.
 */
#include "shell/operations/receipt_history_operations.h"

#include <utility>

#include "common/record_id.h"
#include "shell/operations/envelope.h"
#include "store/receipt_history.h"

namespace avans::shell {

Json py_get_receipt_history(const Json& receipt_id) {
  return enveloped([&] {
    Json history = store::db_get_receipt_history(RecordId(receipt_id));
    if (history.is_null()) return failure_envelope("Чек не найден");
    Json result = Json::object();
    result["success"] = true;
    result["history"] = std::move(history);
    return result;
  });
}

}  // namespace avans::shell
