#include "shell/operations/intake_operations.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/record_id.h"
#include "intake/receipt_intake.h"
#include "shell/operations/envelope.h"

namespace avans::shell {
namespace {

const std::string& text_argument(const Json& value, const char* what) {
  if (!value.is_string()) throw std::runtime_error(std::string(what) + " должно быть текстом");
  return value.get_ref<const std::string&>();
}

// The page is shown a reading that held no receipt: the reason the chat failed, or the
// model's reply with, after a successful chat, the note on the pages read.
Json unread_answer(intake::IntakeResult done) {
  if (done.reading.error) return failure_envelope(*done.reading.error);
  Json answer = Json::object();
  answer["success"] = true;
  answer["response"] = std::move(done.reading.response);
  if (!done.note.empty()) answer["message"] = std::move(done.note);
  return answer;
}

}  // namespace

Json py_add_receipt_to_report(const Json& report_id, Json base64_data, const Json& file_name) {
  try {
    const std::string& name = text_argument(file_name, "Имя файла");
    // The name's own fault is told before that of the file's text.
    intake::check_file_name(name);
    text_argument(base64_data, "Содержимое файла");
    intake::IntakeResult done = intake::add_receipt_to_report(
        RecordId(report_id), std::move(base64_data.get_ref<std::string&>()), name);
    if (!done.stored) return unread_answer(std::move(done));
    Json stored = Json::object();
    stored["success"] = true;
    stored["receipt"] = std::move(done.receipt);
    if (!done.note.empty()) stored["message"] = std::move(done.note);
    return stored;
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

}  // namespace avans::shell
