// The forms of a person's name and of the amount in words that a signed form asks for: a
// surname with initials under a signature, and a line that begins with a capital letter.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans::exports {

// `text` with its first letter (Latin or Cyrillic) in upper case; the rest unchanged.
std::string with_capital_first(const std::string& text);

// "Иванов И. И." from "Иванов Иван Иванович", "Петров П." from "Петров Пётр"; given names
// already written as initials ("Иванов И.И.") keep them, one by one ("Иванов И. И."), and
// initials written first ("И. И. Иванов", "И.И. Иванов") follow the surname. A name of
// another number of words is kept whole, the words as they stand; text in any other shape
// (null, a number) comes back unchanged.
Json short_person_name(const Json& full_name);

}  // namespace avans::exports
