// Finding the JSON in a model's reply. Models wrap their answer in a ```json fence, or write a
// sentence around a bare object, or ignore the request for JSON altogether.
#include <optional>
#include <stdexcept>

#include "recognition/ai_service.h"
#include "recognition/json_values.h"
#include "recognition/unicode_pattern.h"

namespace avans {
namespace {

std::optional<Json> parse_json(std::string_view text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

Json AIService::_extract_json(const Json& text) {
  if (is_empty_value(text)) return nullptr;
  if (!text.is_string()) throw std::runtime_error("Ответ модели не является текстом");
  const std::string& reply = text.get_ref<const std::string&>();

  // Only the first fenced block is tried; when it does not parse, the whole reply is searched.
  static const UnicodePattern fenced("```json\\s*([\\s\\S]*?)\\s*```");
  if (auto match = fenced.find(reply)) {
    if (auto value = parse_json(match->group1)) return *value;
  }
  static const UnicodePattern braces("\\{[\\s\\S]*\\}");
  if (auto match = braces.find(reply)) {
    if (auto value = parse_json(match->whole)) return *value;
  }
  return nullptr;
}

}  // namespace avans
