// Report numbers made safe for a file name. Both exports name their files with it, so the rule
// lives in one place: every character that is not a letter or digit of any script, an
// underscore, a hyphen, a full stop or a space becomes one "_". Nothing is trimmed or shortened.
#pragma once

#include <string>

namespace avans {

// `report_number` is UTF-8; the result keeps every allowed character as it was. Invalid UTF-8
// is refused with std::runtime_error rather than guessed at.
std::string safe_number(const std::string& report_number);

}  // namespace avans
