#include "common/json_parse.h"

namespace avans {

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

}  // namespace avans
