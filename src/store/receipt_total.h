// How much a stored receipt total counts in its report's running total. A finite number counts
// as itself; text counts only when it is wholly a decimal number (surrounding blanks allowed), so
// "12abc" counts 0 and never as the engine's numeric prefix 12; null, infinity and anything else
// count 0.
// Addition and deletion both apply this rule to the value as stored, so a deletion takes off
// exactly what the addition put on.
// Beside it, the limit of an amount: no receipt total or item amount beyond a trillion rubles is
// stored, so running totals never lose a real receipt to rounding against a huge one, and
// never become infinite.
#pragma once

#include <optional>
#include <string_view>

#include "common/json_text.h"

namespace avans::store {

double counted_total(const Json& stored_total);

// The finite value of a text that is wholly a decimal number: [+-]digits[.digits][e[+-]digits]
// (either side of the point may be empty, not both), with blanks around it.
std::optional<double> parse_decimal(std::string_view text);

// The largest magnitude of an amount that is stored, in rubles (itself included).
inline constexpr double kAmountLimit = 1e12;

// True when `amount` is an amount beyond kAmountLimit: a number (infinity included) or a text
// in the decimal form whose magnitude is above it, however many digits it has. Anything else
// (null, other text, a boolean) is no amount at all and is judged by its own rules.
bool beyond_amount_limit(const Json& amount);

}  // namespace avans::store
