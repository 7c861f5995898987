// Chat results ({success: true, response} or {success: false, error}) and the pieces every
// provider needs to turn a service's answer into one: the JSON reply, the first choice's
// message, and a readable failure built from a refusing answer.
#pragma once

#include <string>
#include <string_view>

#include "common/json_text.h"

namespace avans::recognition {

Json chat_success(Json response);
// The common failure envelope, its message made valid UTF-8 first: it often quotes a server.
Json chat_failure(std::string_view error);

// "HTTP <status>: <message>", the message taken from {"error": {"message"}} or {"message"}
// when the body holds one, else the body itself (shortened when long).
std::string refusal_message(long status, std::string_view body);

// The answer body parsed as JSON; throws a readable failure when it is not JSON.
Json parse_reply(std::string_view body);

// choices[0].message of a chat completion reply; throws when the reply has none.
const Json& first_choice_message(const Json& reply);

}  // namespace avans::recognition
