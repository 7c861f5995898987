/*
 * Walks the text byte by byte, copying plain bytes and writing the others as a percent sign and
 * two hex digits.
 */
#include "common/percent_encoding.h"

namespace avans {

std::string percent_encode(std::string_view text, std::string_view also_plain) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Reading bytes as unsigned keeps c >> 4 within 0..15 for non-ASCII text: 0xD0 gives "%D0".
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' ||
                       also_plain.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace avans
