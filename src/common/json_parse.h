// Parsing JSON text that comes from outside the program (model replies, stored rows, the
// settings file, request bodies) with a bound on nesting. nlohmann's parser is iterative, but
// copying, comparing and dumping a value recurse once per level, so a reply nested a million
// deep would overflow the stack long after it was read. Nothing the program reads needs more
// than a handful of levels; 256 leaves ample room and stays far within any thread's stack.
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

}  // namespace avans
