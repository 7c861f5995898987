// UTF-8 validation, decoding and repair: the one rule by which every part of the program judges
// text well-formed (a server's raw body, a model's reply, a parsed string, a zip entry's name):
// shortest forms of scalar values only, so no overlong form, no surrogate, nothing past
// U+10FFFF. Fast paths may skip ASCII themselves, but judge every other byte here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace avans {

// Whether a valid two-byte sequence (U+0080 to U+07FF, Cyrillic among them) starts at
// bytes[i]: the rule's commonest case past ASCII, inline for the fast paths of the parsers and
// writers, which leave every other byte beyond ASCII to utf8_sequence_length.
inline bool utf8_pair_at(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  return lead >= 0xC2 && lead <= 0xDF && i + 1 < bytes.size() &&
         (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence that starts at bytes[i] (1 to 4), or 0 when the byte there
// starts none: a stray continuation byte, a truncated or overlong sequence, a surrogate or a
// code point past U+10FFFF.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i);

// Whether the whole of `bytes` is well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// The code point of the valid sequence of `length` bytes (as utf8_sequence_length gave it) that
// starts at bytes[i].
char32_t utf8_code_point(std::string_view bytes, std::size_t i, std::size_t length);

// Appends the UTF-8 form of `code`, a code point up to U+10FFFF.
void append_utf8(std::string& out, char32_t code);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD, so a server's raw body
// can travel on as JSON text.
std::string valid_utf8(std::string_view bytes);

}  // namespace avans
