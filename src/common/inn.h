// The taxpayer number (ИНН) of a Russian organisation or person: 10 digits for a legal
// entity, 12 for an individual, the last one or two of them check digits computed from the
// others. Receipts carry the seller's number; a misread digit almost always breaks the check.
#pragma once

#include <string_view>

namespace avans {

// True when `digits` is exactly 10 or 12 ASCII digits whose check digits are right.
bool inn_is_valid(std::string_view digits);

}  // namespace avans
