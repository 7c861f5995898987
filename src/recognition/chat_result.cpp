#include "recognition/chat_result.h"

#include <cctype>
#include <stdexcept>

#include "common/json_parse.h"
#include "common/utf8.h"

namespace avans::recognition {
namespace {

constexpr std::size_t kMaxQuotedBody = 1000;

// Null when `map` is not an object or lacks the key, so lookups can be chained on replies of any
// shape. The pointer is into `map`.
const Json* member(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// At most `limit` bytes of valid text, cut on a character boundary.
std::string shortened(std::string_view text, std::size_t limit) {
  std::string clean = valid_utf8(text);
  if (clean.size() <= limit) return clean;
  // clean[cut] is the first byte dropped. If a two-byte letter fills bytes 999 and 1000, the cut
  // steps back to 999 and the letter goes whole. The ellipsis comes on top of the limit.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
  clean.resize(cut);
  return clean + "…";
}

std::string service_message(std::string_view body) {
  const Json reply = parse_json_text(body);  // too deep reads as no JSON: the body is quoted
  const Json* error = member(reply, "error");
  // A plain string under "error" is itself the message; an error object without a text "message"
  // falls through to the top-level one.
  const Json* message = error && error->is_object() ? member(*error, "message") : error;
  if (!message || !message->is_string()) message = member(reply, "message");
  if (message && message->is_string()) return message->get<std::string>();
  std::string_view trimmed = body;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) {
    trimmed.remove_suffix(1);
  }
  return shortened(trimmed, kMaxQuotedBody);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ChatResult& result) {
  if (result.error) return out << "chat failed: " << *result.error;
  return out << "chat answered: " << result.response.dump();
}

ChatResult chat_success(Json response) { return ChatResult{std::nullopt, std::move(response)}; }

ChatResult chat_failure(std::string_view error) { return ChatResult{valid_utf8(error), nullptr}; }

std::string refusal_message(long status, std::string_view body) {
  return "HTTP " + std::to_string(status) + ": " + service_message(body);
}

Json parse_reply(std::string_view body) {
  // Checked before parsing so that a parse failure keeps nlohmann's account of where it failed.
  if (!json_nesting_within(body)) {
    throw std::runtime_error("Ответ сервера не является JSON: списки и объекты вложены глубже " +
                             std::to_string(kMaxJsonDepth) + " уровней");
  }
  try {
    return Json::parse(body);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(std::string("Ответ сервера не является JSON: ") + e.what());
  }
}

// The reference is into `reply`, which must outlive it. Later choices are not looked at.
const Json& first_choice_message(const Json& reply) {
  const Json* choices = member(reply, "choices");
  if (choices && choices->is_array() && !choices->empty()) {
    const Json* message = member(choices->front(), "message");
    if (message && message->is_object()) return *message;
  }
  throw std::runtime_error("В ответе сервера нет choices[0].message");
}

}  // namespace avans::recognition
