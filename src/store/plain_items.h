// A receipt's items_json read straight from its text, keeping only the members a reader asks
// for, when the text has the plain shape the program writes itself: a list of flat records
// whose values are text, numbers, true, false or null. Parsing the whole text into values was
// most of the time of a reader that takes two members of ten thousand items.
// Only what the full parse (Json::parse) would read the same is answered: a record nested in
// an item, a \u escape, a control character, a number that is no exact integer of 18 digits or
// less nor a finite double, or anything that is no JSON gets no answer, and the caller parses
// the text the full way, which also words its failure.
//
// A hand-written twin of nlohmann's parse for the texts it answers: every value it gives must
// be the full parse's, of the same kind of number. The fuzz target plain_items_fuzz holds it to
// nlohmann's parse.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/json_text.h"

namespace avans::store {

// The number of items; `values` gets members.size() values for each item in turn, the values of
// `members` in their order, empty where the item has no such member. A member named twice
// holds its last value, as the full parse gives it. No answer when the text is not of the
// plain shape (`values` then holds what was read so far).
std::optional<std::size_t> plain_items(std::string_view json,
                                       std::span<const std::string_view> members,
                                       std::vector<std::optional<Json>>& values);

}  // namespace avans::store
