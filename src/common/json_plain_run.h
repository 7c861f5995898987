// The stretch of a string's bytes that a JSON string takes as they stand: printable ASCII other
// than '"' and '\', and well-formed two-byte UTF-8 sequences (Cyrillic). The compact writer and
// the check of stored texts both skip such a stretch eight bytes at a time and look byte by
// byte only at what ends it; the answers of a report are mostly such text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace avans {

namespace json_plain_run_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// High bit of the result set when some byte of `w` is zero (exact for "any", which is all
// that is asked).
constexpr std::uint64_t any_zero(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// Eight bytes of printable ASCII that need no escape.
constexpr bool plain_ascii(std::uint64_t w) {
  const std::uint64_t control = (w - 0x20 * kOnes) & ~w & kHighs;  // a byte below 0x20
  return ((w & kHighs) | control | any_zero(w ^ ('"' * kOnes)) | any_zero(w ^ ('\\' * kOnes))) ==
         0;
}

// Eight bytes that are four two-byte UTF-8 sequences (lead 0xC2..0xDF, then a continuation),
// the first beginning at the first byte. Bytes are taken in memory order: the lead is the low
// byte of each 16-bit lane on a little-endian machine.
constexpr bool two_byte_sequences(std::uint64_t w) {
  if ((w & 0xC0E0C0E0C0E0C0E0ULL) != 0x80C080C080C080C0ULL) return false;
  // Leads 0xC0 and 0xC1 (overlong) have none of the bits 0x1E: each lane's bits, plus 0x7FFF,
  // reach bit 15 only when one of them is set.
  const std::uint64_t lead_bits = w & 0x001E001E001E001EULL;
  return ((lead_bits + 0x7FFF7FFF7FFF7FFFULL) & 0x8000800080008000ULL) == 0x8000800080008000ULL;
}

}  // namespace json_plain_run_detail

// The first index at or after `i` where the plain stretch may end: the bytes from `i` up to it
// are plain; the byte there (if any) must be looked at on its own. It may stop short of a
// stretch's true end, never beyond it.
inline std::size_t json_plain_run_end(std::string_view s, std::size_t i) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lanes are read little-endian");
  using namespace json_plain_run_detail;
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (!plain_ascii(w) && !two_byte_sequences(w)) break;
    i += 8;
  }
  return i;
}

}  // namespace avans
