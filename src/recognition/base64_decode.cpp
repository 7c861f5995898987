#include "recognition/base64_decode.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace avans {
namespace {

constexpr std::uint8_t kSkip = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kSkip;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
  return t;
}
constexpr auto kTable = make_table();

void check_ascii(std::string_view text) {
  std::uint64_t all = 0;  // the OR of every byte, eight at a time
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    all |= v;
  }
  for (; i < text.size(); ++i) all |= static_cast<unsigned char>(text[i]);
  if (all & 0x8080808080808080ull) {
    throw std::runtime_error("Данные файла в Base64 содержат символы вне ASCII");
  }
}

}  // namespace

std::string base64_decode_lenient(std::string_view text) {
  check_ascii(text);
  std::string out(text.size() / 4 * 3 + 3, '\0');
  char* o = out.data();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  int quad_pos = 0;  // characters of the current group seen so far
  int pads = 0;      // "=" seen since the last data character
  bool padded = false;
  std::uint32_t left = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Whole groups of four alphabet characters, by far the common case, go in one step.
    if (quad_pos == 0) {
      while (i + 4 <= n) {
        const std::uint32_t a = kTable[s[i]], b = kTable[s[i + 1]], c = kTable[s[i + 2]],
                            d = kTable[s[i + 3]];
        if ((a | b | c | d) & 0x80) break;  // a character to skip, or "="
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
        i += 4;
      }
      if (i >= n) break;
    }
    const unsigned char ch = s[i];
    if (ch == '=') {
      padded = quad_pos >= 2 && quad_pos + ++pads >= 4;
      if (padded) break;  // the data ends here; whatever follows is ignored
      continue;
    }
    const std::uint8_t v = kTable[ch];
    if (v == kSkip) continue;
    pads = 0;
    switch (quad_pos) {
      case 0:
        left = v;
        quad_pos = 1;
        break;
      case 1:
        *o++ = static_cast<char>((left << 2) | (v >> 4));
        left = v & 0x0F;
        quad_pos = 2;
        break;
      case 2:
        *o++ = static_cast<char>((left << 4) | (v >> 2));
        left = v & 0x03;
        quad_pos = 3;
        break;
      default:
        *o++ = static_cast<char>((left << 6) | v);
        quad_pos = 0;
        break;
    }
  }
  if (!padded && quad_pos == 1) {
    throw std::runtime_error(
        "Неверные данные Base64: число символов данных на 1 больше кратного 4");
  }
  if (!padded && quad_pos != 0) {
    throw std::runtime_error("Неверные данные Base64: неправильное дополнение «=»");
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace avans
