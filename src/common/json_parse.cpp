#include "common/json_parse.h"

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/utf8.h"

namespace avans {
namespace {

// Shorter strings are left to the parser: cutting them out would cost more than it saves.
constexpr std::size_t kMovedStringBytes = 4096;

// Whether a string's text between its quotes is its value byte for byte: no escape, no control
// character (the parser refuses those unescaped), well-formed UTF-8 (the parser refuses the
// rest). Eight bytes at a time while the text is plain ASCII.
bool plain_string_content(std::string_view content) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const auto has_below = [](std::uint64_t w, std::uint64_t n) {
    return (w - kOnes * n) & ~w & kHighs;
  };
  const auto has_byte = [&](std::uint64_t w, std::uint64_t b) {
    return has_below(w ^ (kOnes * b), 1);
  };
  std::size_t i = 0;
  for (; i + 8 <= content.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, content.data() + i, 8);
    if ((w & kHighs) || has_below(w, 0x20) || has_byte(w, '\\')) break;
  }
  while (i < content.size()) {
    const auto c = static_cast<unsigned char>(content[i]);
    if (c < 0x20 || c == '\\') return false;
    const std::size_t n = utf8_sequence_length(content, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Where in `text` from `from` on the first byte stands that ends a plain ASCII run of a string's
// text: a quote, a backslash, a control character or a byte beyond ASCII; text.size() when none
// does. Thirty-two bytes at a time where the processor has SSE2 (every x86-64 one): a receipt's
// Base64 runs to tens of megabytes.
std::size_t plain_ascii_end(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  // As signed bytes, those below the space are the control characters and all beyond ASCII.
  const auto special = [&](__m128i v) {
    return _mm_or_si128(_mm_cmplt_epi8(v, space),
                        _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
  };
  for (; i + 32 <= n; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special(a))) |
                          static_cast<unsigned>(_mm_movemask_epi8(special(b))) << 16;
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return i;
  }
  return n;
}

}  // namespace

bool json_nesting_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included, never ends the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;  // a stray closer is the parser's to refuse
        break;
      default:
        break;
    }
  }
  return true;
}

Json parse_json_text(std::string_view text, std::size_t max_depth) {
  // For JSON text the scan's depth is exactly the parsed value's depth; for anything else the
  // parser refuses the text whatever the scan said. The parser builds the value iteratively
  // and this version's destructor frees it iteratively, so a refused text costs no recursion.
  if (!json_nesting_within(text, max_depth)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

Json parse_json_text_moving_strings(std::string text, std::size_t max_depth) {
  const std::size_t start = text.find_first_not_of(" \t\n\r");
  if (start == std::string::npos || text[start] != '[') return parse_json_text(text, max_depth);
  struct Moved {
    std::size_t element, begin, end;  // the element's index; its text between the quotes
  };
  std::vector<Moved> moved;
  // The positions are the lexer's wherever the text is JSON; where it is not, the parse of the
  // rest fails as the parse of the whole would, since only valid string texts are cut out.
  std::size_t depth = 0, element = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    switch (text[i]) {
      case '"': {
        const std::size_t begin = i + 1;
        // Most strings are plain ASCII to their end, found in the same pass.
        const std::size_t stop = plain_ascii_end(text, begin);
        if (stop < text.size() && text[stop] == '"') {
          if (depth == 1 && stop - begin >= kMovedStringBytes) {
            moved.push_back(Moved{element, begin, stop});
          }
          i = stop;
          break;
        }
        const void* quote = std::memchr(text.data() + begin, '"', text.size() - begin);
        const std::size_t end =
            quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text.data())
                  : text.size();
        if (depth == 1 && quote && end - begin >= kMovedStringBytes &&
            plain_string_content(std::string_view(text).substr(begin, end - begin))) {
          moved.push_back(Moved{element, begin, end});
          i = end;
        } else {
          std::size_t k = begin;
          while (k < text.size() && text[k] != '"') k += text[k] == '\\' ? 2 : 1;
          i = k;
        }
        break;
      }
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case ',':
        if (depth == 1) ++element;
        break;
      default:
        break;
    }
  }
  if (moved.empty()) return parse_json_text(text, max_depth);

  std::string rest;  // the text with the moved strings emptied: ["id", "", "name.jpg"]
  std::size_t from = 0, longest = 0;
  for (std::size_t k = 0; k < moved.size(); ++k) {
    rest.append(text, from, moved[k].begin - from);
    from = moved[k].end;
    if (moved[k].end - moved[k].begin > moved[longest].end - moved[longest].begin) longest = k;
  }
  rest.append(text, from, std::string::npos);
  Json value = parse_json_text(rest, max_depth);
  if (value.is_discarded()) return value;
  for (std::size_t k = 0; k < moved.size(); ++k) {
    if (k != longest)
      value[moved[k].element] = text.substr(moved[k].begin, moved[k].end - moved[k].begin);
  }
  // The longest string is slid to the front of the text's own buffer.
  const Moved& m = moved[longest];
  text.erase(m.end);
  text.erase(0, m.begin);
  value[m.element] = std::move(text);
  return value;
}

}  // namespace avans
