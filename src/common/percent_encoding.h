// Percent-encoding of bytes for addresses: every byte outside the unreserved characters of
// RFC 3986 (ASCII letters, digits, "-._~") becomes "%" and two upper-case hex digits, so any
// bytes, UTF-8 or not, come out as plain ASCII.
#pragma once

#include <string>
#include <string_view>

namespace avans {

// `text` encoded; the characters in `also_plain` (such as "/" for a whole path) stay as they are.
std::string percent_encode(std::string_view text, std::string_view also_plain = {});

}  // namespace avans
