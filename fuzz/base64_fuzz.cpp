// The upload's Base64 decoding, whose fast paths (32 characters at a time by vector
// instructions, then eight, then four) stand for the classic rule, against that rule written
// plainly a character at a time: the same bytes, or the same refusal with the same message.
// The decoding a piece at a time, with rooms of the sizes the input's first bytes give, must
// give the same bytes and refusal as the whole, and canonical() must tell exactly whether the
// standard encoding of the bytes is the text. The encoder, on the input's bytes, must write
// what libsodium's standard encoder writes.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/base64.h"
#include "fuzz_check.h"
#include "recognition/base64_decode.h"

namespace {

int value_of(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The rule of binascii's decoder: characters outside the alphabet skipped, a "=" after two or
// more characters of a group ends the data once the group is complete; any byte beyond ASCII
// refuses the text.
std::string plain_decode(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      throw std::runtime_error("Данные файла в Base64 содержат символы вне ASCII");
  }
  std::string out;
  int quad = 0, pads = 0;
  unsigned left = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '=') {
      if (quad >= 2 && quad + ++pads >= 4) return out;
      continue;
    }
    const int v = value_of(c);
    if (v < 0) continue;
    pads = 0;
    switch (quad) {
      case 0:
        left = v;
        break;
      case 1:
        out += static_cast<char>((left << 2) | (v >> 4));
        left = v & 0x0F;
        break;
      case 2:
        out += static_cast<char>((left << 4) | (v >> 2));
        left = v & 0x03;
        break;
      default:
        out += static_cast<char>((left << 6) | v);
        break;
    }
    quad = (quad + 1) % 4;
  }
  if (quad == 1)
    throw std::runtime_error(
        "Неверные данные Base64: число символов данных на 1 больше кратного 4");
  if (quad != 0) throw std::runtime_error("Неверные данные Base64: неправильное дополнение «=»");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t room_seed = data[0] | data[1] << 8;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::string sodium(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(sodium.data(), sodium.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  sodium.resize(sodium.size() - 1);  // its closing NUL
  FUZZ_CHECK(avans::base64_encode(std::string_view(reinterpret_cast<const char*>(data), size)) ==
             sodium);

  std::string expected, expected_error;
  try {
    expected = plain_decode(text);
  } catch (const std::runtime_error& e) {
    expected_error = e.what();
  }

  std::string whole, whole_error;
  try {
    whole = avans::recognition::base64_decode_lenient(text);
  } catch (const std::runtime_error& e) {
    whole_error = e.what();
  }
  FUZZ_CHECK(whole_error == expected_error);
  if (expected_error.empty()) FUZZ_CHECK(whole == expected);

  avans::recognition::Base64Pieces pieces(text);
  std::string pieced, pieced_error;
  try {
    std::string room;
    for (std::size_t step = 0;; ++step) {
      // Rooms of 1 to 64 bytes, in a pattern the input picks.
      room.assign(1 + ((room_seed >> (step % 10)) + step * 7) % 64, '\0');
      const std::size_t n = pieces.next(room.data(), room.size());
      FUZZ_CHECK(n <= room.size());
      if (n == 0) break;
      pieced.append(room, 0, n);
    }
  } catch (const std::runtime_error& e) {
    pieced_error = e.what();
  }
  FUZZ_CHECK(pieced_error == expected_error);
  if (expected_error.empty()) {
    FUZZ_CHECK(pieced == expected);
    FUZZ_CHECK(pieces.canonical() == (avans::base64_encode(expected) == text));
  }
  return 0;
}
