// Small rules about JSON values shared by the chat client and the receipt reading: which values
// count as empty, and the text a value stands for where text is needed.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans::recognition {

// Null, false, the number zero, empty text, an empty list or an empty map.
bool is_empty_value(const Json& value);

// Text as itself, null as empty text, any other value as its one-line JSON text.
std::string text_of(const Json& value);

// The member `key` of a map, or `fallback` when the value is no map or lacks the key.
Json member_or(const Json& map, const char* key, const Json& fallback);

}  // namespace avans::recognition
