#include "shell/operations/correction_operations.h"

#include <exception>
#include <utility>

#include "common/record_id.h"
#include "editing/receipt_edit.h"
#include "shell/operations/envelope.h"

namespace avans::shell {
namespace {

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

}  // namespace avans::shell
