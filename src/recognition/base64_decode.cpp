#include "recognition/base64_decode.h"

#include <array>
#include <cstdint>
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
  for (unsigned char c : text) {
    if (c >= 0x80) {
      throw std::runtime_error("Данные файла в Base64 содержат символы вне ASCII");
    }
  }
}

}  // namespace

std::string base64_decode_lenient(std::string_view text) {
  check_ascii(text);
  std::string out;
  out.resize(text.size() / 4 * 3 + 3);
  char* o = out.data();
  int quad_pos = 0;  // characters of the current group seen so far
  int pads = 0;      // "=" seen since the last data character
  std::uint32_t left = 0;
  for (unsigned char ch : text) {
    if (ch == '=') {
      if (quad_pos >= 2 && quad_pos + ++pads >= 4) {
        out.resize(static_cast<std::size_t>(o - out.data()));
        return out;
      }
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
  if (quad_pos == 1) {
    throw std::runtime_error(
        "Неверные данные Base64: число символов данных на 1 больше кратного 4");
  }
  if (quad_pos != 0)
    throw std::runtime_error("Неверные данные Base64: неправильное дополнение «=»");
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace avans
