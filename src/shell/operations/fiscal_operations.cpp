/*
 * Answers the page's requests to check a receipt in the tax service and to read, save or try the
 * settings of that check. Each operation does its work inside enveloped(), and typed_text() throws
 * there when the page sends the wrong kind of value. A check uses the saved settings, while a
 * trial uses what the page typed and saves nothing.
 */
#include "shell/operations/fiscal_operations.h"

#include <optional>
#include <string>

#include "common/record_id.h"
#include "fiscal/connection_check.h"
#include "fiscal/receipt_check.h"
#include "settings/fiscal_check_settings.h"
#include "shell/operations/envelope.h"

namespace avans::shell {
namespace {

fiscal::ServiceAccess saved_access() {
  const settings::FiscalCheckSettings saved = settings::saved_fiscal_check_settings();
  return fiscal::ServiceAccess{saved.url, saved.token, {}};
}

// The text under `key` of the page's map; nothing when it is missing or null.
std::optional<std::string> typed_text(const Json& data, const char* key, const char* words) {
  // An empty string is returned as text, not as nothing: for the token the two mean different
  // things.
  if (!data.is_object()) throw std::runtime_error("Настройки проверки чеков должны быть объектом");
  const auto it = data.find(key);
  if (it == data.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string(words) + " должен быть текстом");
  return it->get<std::string>();
}

// Text of blanks alone returns early, as substr() would throw from npos. For " ab " first is 1 and
// last 2, so 2 - 1 + 1 = 2 characters are kept.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

Json py_check_fiscal(const Json& receipt_id, recognition::HttpClient& http) {
  return enveloped([&] {
    const fiscal::ReceiptCheck check =
        fiscal::check_receipt(RecordId(receipt_id), saved_access(), http);
    // The status is added to successes and failures alike; the other keys appear only when they
    // apply.
    Json answer = check.succeeded() ? succeeded() : failure_envelope(check.error);
    answer["status"] = check.status;
    if (!check.reason.empty()) answer["reason"] = check.reason;
    if (check.status == "mismatch") answer["differences"] = check.differences;
    if (check.status == "verified") answer["return"] = check.is_return;
    if (!check.receipt.is_null()) answer["receipt"] = check.receipt;
    return answer;
  });
}

Json py_get_fiscal_check_settings() {
  return enveloped([&] {
    const settings::FiscalCheckSettings saved = settings::saved_fiscal_check_settings();
    return Json{{"success", true}, {"url", saved.url}, {"token_set", !saved.token.empty()}};
  });
}

Json py_save_fiscal_check_settings(const Json& data) {
  return enveloped([&] {
    // A missing address becomes an empty one, unlike a missing token. A token of the wrong kind
    // throws before the save is called, so neither setting is stored.
    const std::string url = typed_text(data, "url", "Адрес сервиса").value_or("");
    settings::save_fiscal_check_settings(url, typed_text(data, "token", "Токен"));
    return succeeded();
  });
}

Json py_test_fiscal_check(const Json& data, recognition::HttpClient& http) {
  return enveloped([&] {
    fiscal::ServiceAccess access;
    access.url = trimmed(typed_text(data, "url", "Адрес сервиса").value_or(""));
    const std::optional<std::string> token = typed_text(data, "token", "Токен");
    // Only a missing or null token falls back to the saved one; an empty one is tried as it is.
    access.token = token ? trimmed(*token) : settings::saved_fiscal_check_settings().token;
    const fiscal::ServiceConnectionCheck check = fiscal::check_service_connection(access, http);
    if (!check.works) return failure_envelope(check.message);
    return Json{{"success", true}, {"message", check.message}};
  });
}

}  // namespace avans::shell
