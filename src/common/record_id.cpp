/*
 * Draws sixteen random bytes, sets the UUID's fixed bits in them and spells them as hex, with or
 * without hyphens. The shape check accepts any text of the unhyphenated form without testing the
 * version bits, and file_stem() yields a name only after that check.
 */
#include "common/record_id.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace avans {
namespace {

std::array<std::uint8_t, 16> random_uuid_bytes() {
  if (sodium_init() < 0) throw std::runtime_error("Не удалось запустить генератор случайных чисел");
  std::array<std::uint8_t, 16> b{};
  randombytes_buf(b.data(), b.size());
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return b;
}

std::string hex(const std::array<std::uint8_t, 16>& b, bool hyphens) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, which makes groups of 8, 4, 4, 4 and 12 digits.
    if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
    out += digits[b[i] >> 4];
    out += digits[b[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string new_record_id() { return hex(random_uuid_bytes(), false); }

std::string new_uuid_hyphenated() { return hex(random_uuid_bytes(), true); }

bool is_record_id(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string_view> RecordId::file_stem() const {
  if (!value_.is_string()) return std::nullopt;
  // Must stay a reference: the view returned below points into value_'s own string, so it is valid
  // only while this RecordId lives.
  const std::string& text = value_.get_ref<const std::string&>();
  if (!is_record_id(text)) return std::nullopt;
  return std::string_view(text);
}

}  // namespace avans
