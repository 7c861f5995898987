// The lenient Base64 decoding of uploaded files, the rule of the classic binascii decoder:
// characters outside the standard alphabet (line breaks, spaces, stray punctuation) are
// skipped; a "=" after at least two characters of a group ends the data once the group is
// complete, and anything after it is ignored; data that stops inside a group is refused, and so
// is text with a character beyond ASCII.
#pragma once

#include <string>
#include <string_view>

namespace avans {

// Throws std::runtime_error with a message for the user when the text does not decode.
std::string base64_decode_lenient(std::string_view text);

}  // namespace avans
