/*
 * Judges, decodes, writes and repairs UTF-8 one sequence at a time. The validator and the repairer
 * both walk the text by utf8_sequence_length, so they agree on what is well-formed; a length of 0
 * marks a bad byte, at which one stops and the other substitutes.
 */
#include "common/utf8.h"

namespace avans {

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  if (utf8_pair_at(s, i)) return 2;
  std::size_t n = 0;
  // Bounds for the second byte, narrowed for four leads. E0 from A0 and F0 from 90 shut out
  // overlong forms, and F4 up to 8F ends the range at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;  // a stray continuation, a two-byte lead without its continuation, C0, C1, F5-FF
  }
  // Must come before the reads below, which would otherwise run past the end on a truncated
  // sequence.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

char32_t utf8_code_point(std::string_view s, std::size_t i, std::size_t length) {
  const auto byte = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[k]));
  };
  if (length == 1) return byte(i);
  // The mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For D0 91 the lead gives 0x10, and the
  // loop makes (0x10 << 6) | 0x11 = U+0411.
  char32_t code = byte(i) & (0x7F >> length);  // the lead byte's payload bits
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (byte(i + k) & 0x3F);
  return code;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) {
      out += "\uFFFD";
      // Only one byte is skipped, so a valid sequence right after a bad byte is kept. A truncated
      // E2 82 therefore becomes two U+FFFD, and the output can outgrow the reserved size.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace avans
