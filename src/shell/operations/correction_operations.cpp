/*
 * Runs the page's corrections of receipts through the editing functions and wraps the outcome.
 * Everything that can fail, the conversion of the ids included, happens inside each try block, so
 * a standard exception reaches the page as a failure envelope with its message.
 */
#include "shell/operations/correction_operations.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "common/record_id.h"
#include "editing/receipt_edit.h"
#include "editing/receipt_photo.h"
#include "shell/operations/envelope.h"

namespace avans::shell {
namespace {

// Takes the receipt by value and moves it in, so a temporary result is not copied.
Json receipt_envelope(Json receipt) {
  Json result = Json::object();
  result["success"] = true;
  result["receipt"] = std::move(receipt);
  return result;
}

}  // namespace

Json py_update_receipt(const Json& receipt_id, const Json& data) {
  try {
    return receipt_envelope(editing::update_receipt(RecordId(receipt_id), data));
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

Json py_add_manual_receipt(const Json& report_id, const Json& data) {
  try {
    return receipt_envelope(editing::add_manual_receipt(RecordId(report_id), data));
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

Json py_attach_receipt_photo(const Json& receipt_id, const Json& base64_data,
                             const Json& file_name) {
  try {
    // Both types are checked before the editing call, so wrong input changes nothing and gets a
    // message of its own; when both are wrong, the content is reported.
    if (!base64_data.is_string()) throw std::runtime_error("Содержимое файла должно быть текстом");
    if (!file_name.is_string()) throw std::runtime_error("Имя файла должно быть текстом");
    editing::attach_receipt_photo(RecordId(receipt_id), base64_data.get<std::string>(),
                                  file_name.get<std::string>());
    Json result = Json::object();
    result["success"] = true;
    return result;
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

}  // namespace avans::shell
