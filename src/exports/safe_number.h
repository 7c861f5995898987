// Report numbers made safe for a file name. Both exports name their files with it, so the rule
// lives in one place: every character that is not a letter or digit of any script, an
// underscore, a hyphen, a full stop or a space becomes one "_". Nothing is trimmed. A file name
// holds at most 255 bytes on Linux file systems, so the number's part of an export's name is
// shortened, at the end of a character, when the whole name would not fit; a name that fits
// is left as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace avans::exports {

// The longest file name, in bytes, that Linux file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// `report_number` is UTF-8; the result keeps every allowed character as it was. Invalid UTF-8
// is refused with std::runtime_error rather than guessed at.
std::string safe_number(const std::string& report_number);

// `prefix` + safe_number(`report_number`) + `suffix`, with as many of the number's characters
// as let the whole name fit in kMaxFileNameBytes (Cyrillic letters take two bytes each).
std::string file_name_with_number(std::string_view prefix, const std::string& report_number,
                                  std::string_view suffix);

}  // namespace avans::exports
