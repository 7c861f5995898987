// UTF-8 validation and repair: the one rule by which text from outside (a server's raw body,
// a model's reply) is judged well-formed before it travels on as JSON text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace avans {

// Length of the valid UTF-8 sequence that starts at bytes[i] (1 to 4), or 0 when the byte there
// starts none: a stray continuation byte, a truncated or overlong sequence, a surrogate or a
// code point past U+10FFFF.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD, so a server's raw body
// can travel on as JSON text.
std::string valid_utf8(std::string_view bytes);

}  // namespace avans
