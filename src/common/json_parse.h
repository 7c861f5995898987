// Parsing JSON text that comes from outside the program (model replies, stored rows, the
// settings file, request bodies) with a bound on nesting. nlohmann's parser is iterative, but
// copying, comparing and dumping a value recurse once per level, so a reply nested a million
// deep would overflow the stack long after it was read. Nothing the program reads needs more
// than a handful of levels; 256 leaves ample room and stays far within any thread's stack.
//
// parse_json_text_moving_strings is a hand-written twin of nlohmann's parse (through
// parse_json_text): the same value, or the same refusal, for every text. The fuzz target
// json_parse_fuzz holds both readers to nlohmann's parse, on texts grown with long strings so
// that the cut-out path is taken.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/json_text.h"

namespace avans {

inline constexpr std::size_t kMaxJsonDepth = 256;

// True when no array/object in `text` is nested deeper than max_depth (a linear byte scan
// that skips string contents and escapes; does not validate).
bool json_nesting_within(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// Parses `text`; returns a discarded value (is_discarded()) when it is not JSON or is nested
// deeper than max_depth. Never throws for bad input, never recurses deeper than max_depth.
Json parse_json_text(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The same value, or the same refusal, as parse_json_text(text), for a text that may carry
// megabytes in one string (a request whose argument is a receipt's Base64). nlohmann's lexer
// reads a character at a time and grows the string as it goes; here every long string that
// stands directly in a top-level array and holds no escape, no control character and only
// well-formed UTF-8 (so that its value is its text) is cut out before the parse and put back
// after, the longest of them in `text`'s own buffer, so that it is neither lexed nor held twice.
Json parse_json_text_moving_strings(std::string text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace avans
