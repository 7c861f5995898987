// JSON text in the exact byte forms the program's files need. nlohmann's own dump differs from
// them in separators and number forms, so the stored forms are written here:
//  - one-line form (receipt items in the database): ", " between elements, ": " after keys;
//  - indented form (the settings file): one member per line, "," at line ends, ": " after keys.
// Both write keys in map order, non-ASCII as itself, whole numbers as integers and doubles in
// their shortest round-trip form with Python's layout (1.0, 0.1, 1e+16, 1e-05). Neither
// recurses, so a value of any depth is written.
//
// to_json_compact is a hand-written twin of nlohmann's dump(-1, ' ', false,
// error_handler_t::replace) and must equal it byte for byte on every value, broken UTF-8 and
// non-finite numbers included; the fuzz target json_compact_fuzz holds it to that dump.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace avans {

using Json = nlohmann::ordered_json;

// Shortest text that reads back as the same double, laid out as Python's repr(): fixed notation
// with at least one fractional digit while the decimal exponent is in [-4, 16), scientific with
// a signed two-digit-minimum exponent outside it; "inf", "-inf", "nan" for the non-finite.
std::string python_float_repr(double value);

// One-line JSON: [1, 2], {"a": "б"}.
std::string to_json_line(const Json& value);

// Indented JSON, `indent` spaces per level, no final line break.
std::string to_json_indented(const Json& value, int indent = 2);

// The compact form of the program's answers, byte for byte what nlohmann's
// dump(-1, ' ', false, error_handler_t::replace) writes ({"a":[1,2.5,"б"]}, invalid UTF-8 as
// U+FFFD, NaN and infinities as null), without the per-character output calls that make up most
// of the dump's time. Recurses once per level, as the dump does.
std::string to_json_compact(const Json& value);
// The same text appended to `out`; for answers written piece by piece.
void append_json_compact(std::string& out, const Json& value);
// The compact text of a string value holding `text`.
void append_json_compact_string(std::string& out, std::string_view text);

// Where the run of bytes from text[from] that the compact form writes as they stand ends, as far
// as whole 16-byte blocks of `text` reach: printable ASCII other than '"' and '\\', and two-byte
// UTF-8 sequences (Cyrillic) with both bytes inside the run. The byte at the returned index is
// one of those or any other byte, for the byte-by-byte rule to take; it is at most 15 bytes
// before the end of `text` unless the run ends earlier.
inline std::size_t json_plain_run_end(std::string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i top_two = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i lead_low = _mm_set1_epi8(static_cast<char>(0xC2));
  const __m128i lead_high = _mm_set1_epi8(static_cast<char>(0xDF));
  while (i + 16 <= text.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed, bytes from 0x80 up are below 0x20 too: the plain ASCII bytes are the rest.
    const __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(v, space),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(special)) & 0xFFFFu;
    if (ascii == 0xFFFFu) {
      i += 16;
      continue;
    }
    const unsigned cont = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top_two), continuation)));
    const __m128i in_lead_range = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lead_low), v),
                                                _mm_cmpeq_epi8(_mm_min_epu8(v, lead_high), v));
    const unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(in_lead_range));
    // A lead byte followed by a continuation byte, and that continuation byte; a lead in the
    // last byte of the block waits for the next block.
    const unsigned pairs = lead & (cont >> 1);
    const unsigned plain = ascii | pairs | (pairs << 1);
    if (plain == 0xFFFFu) {
      i += 16;
      continue;
    }
    return i + static_cast<std::size_t>(__builtin_ctz(~plain));
  }
#endif
  return i;
}

}  // namespace avans
