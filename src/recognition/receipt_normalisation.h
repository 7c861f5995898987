// How the values of a receipt are made uniform, for a model's reading and for a receipt that
// the user corrects or types by hand alike: the ИНН reduced to its decimal digits, an item list
// that is never empty, and (for what the user types) amounts read as numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json_text.h"

namespace avans::recognition {

// The decimal digits of every script in the value's text (text as itself, null as nothing, any
// other value as its JSON text), in their order.
std::string inn_digits(const Json& value);

// A recognised receipt: `inn`, when present, becomes its digits; a missing or empty `items`
// becomes the generic item alone (common/generic_item.h), priced at the receipt's
// `total_amount` (0 when the map lacks it, null when it is null); a present `vat_amount` becomes
// a number of zero or more (from a number, or text read as a typed amount) or null. Nothing
// else is looked at.
void normalise_receipt(Json& receipt);

// True when a map the model gave as its receipt tells nothing of one: no total but 0, no date,
// no ИНН digits, no supplier and no item line of its own (the generic line at 0 that the prompt
// asks for when a receipt has no lines is none). A model asked about a landscape answers so; it
// is judged as the model gave it, before normalise_receipt adds the generic item.
bool says_nothing_of_a_receipt(const Json& receipt);

// An amount as the user types it: a decimal number with a point or a comma, digit groups
// parted by spaces allowed ("1 234,50"). Nothing for any other text, or a value that is not
// finite.
std::optional<double> typed_amount(std::string_view text);

}  // namespace avans::recognition
