// How much a stored receipt total counts in its report's running total. A finite number counts
// as itself; text counts only when it is wholly a decimal number (surrounding blanks allowed), so
// "12abc" counts 0 and never as the engine's numeric prefix 12; null, infinity and anything else
// count 0.
// Addition and deletion both apply this rule to the value as stored, so a deletion takes off
// exactly what the addition put on.
#pragma once

#include <optional>
#include <string_view>

#include "common/json_text.h"

namespace avans {

double counted_total(const Json& stored_total);

// The finite value of a text that is wholly a decimal number: [+-]digits[.digits][e[+-]digits]
// (either side of the point may be empty, not both), with blanks around it.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace avans
