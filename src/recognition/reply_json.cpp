// The search finds what the patterns "```json\s*([\s\S]*?)\s*```" and "\{[\s\S]*\}" would
// find (in PCRE2's UTF and UCP modes), but in one pass: a backtracking engine takes quadratic
// time or worse on a fence that is never closed, and gives up on long ones.
#include "recognition/reply_json.h"

#include <optional>
#include <stdexcept>

#include "common/json_parse.h"
#include "common/utf8.h"
#include "recognition/json_values.h"

namespace avans::recognition {
namespace {

std::optional<Json> parse_json(std::string_view text) {
  Json value = parse_json_text(text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// \s in PCRE2's UCP mode: horizontal space (\h), vertical space (\v) and the Unicode separators
// (general category Z).
bool is_pattern_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x2000) return c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E;
  return c <= 0x200A || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A match never spans a byte that is not UTF-8 (the patterns are searched in UTF mode with
// broken input allowed), so each stretch of valid UTF-8 is searched on its own, in order, and
// the first stretch where `search` finds something gives the result.
template <class Search>
std::optional<std::string_view> search_valid_stretches(std::string_view text, Search search) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t begin = i;
    while (i < text.size()) {
      const std::size_t n = utf8_sequence_length(text, i);
      if (n == 0) break;
      i += n;
    }
    if (i > begin) {
      if (auto found = search(text.substr(begin, i - begin))) return found;
    }
    ++i;  // past the broken byte
  }
  return std::nullopt;
}

// The fenced pattern's group in valid text. The pattern matches at the first "```json" when any
// "```" follows it, and nowhere when none does (a later "```json" has no more closers after
// it). Its group starts after the whitespace that follows "```json" and ends before the
// whitespace that precedes the next "```".
std::optional<std::string_view> fenced_block(std::string_view text) {
  static constexpr std::string_view kOpen = "```json";
  const std::size_t open = text.find(kOpen);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t begin = open + kOpen.size();
  while (begin < text.size()) {
    const std::size_t n = utf8_sequence_length(text, begin);
    if (!is_pattern_space(utf8_code_point(text, begin, n))) break;
    begin += n;
  }
  const std::size_t close = text.find("```", begin);  // whitespace holds no backtick
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t end = begin;  // just past the last character that is not whitespace
  for (std::size_t i = begin; i < close;) {
    const std::size_t n = utf8_sequence_length(text, i);
    const bool space = is_pattern_space(utf8_code_point(text, i, n));
    i += n;
    if (!space) end = i;
  }
  return text.substr(begin, end - begin);
}

// The braces pattern's match in valid text: the first '{' through the last '}' after it.
std::optional<std::string_view> widest_braces(std::string_view text) {
  const std::size_t first = text.find('{');
  const std::size_t last = text.rfind('}');
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
    return std::nullopt;
  }
  return text.substr(first, last - first + 1);
}

}  // namespace

Json json_in_reply(const Json& text) {
  if (is_empty_value(text)) return nullptr;
  if (!text.is_string()) throw std::runtime_error("Ответ модели не является текстом");
  const std::string& reply = text.get_ref<const std::string&>();

  // Only the first fenced block is tried; when it does not parse, the whole reply is searched.
  if (auto block = search_valid_stretches(reply, fenced_block)) {
    if (auto value = parse_json(*block)) return *value;
  }
  if (auto stretch = search_valid_stretches(reply, widest_braces)) {
    if (auto value = parse_json(*stretch)) return *value;
  }
  return nullptr;
}

}  // namespace avans::recognition
