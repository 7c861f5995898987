// Chat results (the model's reply, or why there is none) and the pieces every provider needs to
// turn a service's answer into one: the JSON reply, the first choice's message, and a readable
// failure built from a refusing answer.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/json_text.h"

namespace avans::recognition {

// What one chat gave: the reply, or the reason it failed.
struct ChatResult {
  // Set when the chat failed: the reason in Russian, valid UTF-8.
  std::optional<std::string> error;
  // The chat succeeded: the reply as the service gave it, most often text but whatever value
  // the service put in its place (null when it put none).
  Json response;

  bool succeeded() const { return !error.has_value(); }
  bool operator==(const ChatResult&) const = default;
};

// As a message or a test's output shows it.
std::ostream& operator<<(std::ostream& out, const ChatResult& result);

ChatResult chat_success(Json response);
// The message is made valid UTF-8 first: it often quotes a server.
ChatResult chat_failure(std::string_view error);

// "HTTP <status>: <message>", the message taken from {"error": {"message"}} or {"message"}
// when the body holds one, else the body itself (shortened when long).
std::string refusal_message(long status, std::string_view body);

// The answer body parsed as JSON; throws a readable failure when it is not JSON.
Json parse_reply(std::string_view body);

// choices[0].message of a chat completion reply; throws when the reply has none.
const Json& first_choice_message(const Json& reply);

}  // namespace avans::recognition
