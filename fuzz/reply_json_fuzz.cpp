// The reply search against the two patterns it replaces, run by PCRE2 itself in its UTF and UCP
// modes with broken UTF-8 allowed: the group of "```json\s*([\s\S]*?)\s*```" at its first match
// is tried first, then the match of "\{[\s\S]*\}"; the first that parses is the answer, null
// when neither does. Inputs where the backtracking engine gives up are passed over.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_parse.h"
#include "fuzz_check.h"
#include "recognition/reply_json.h"

namespace {

struct Pattern {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  pcre2_match_context* context = nullptr;

  explicit Pattern(const char* source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED,
                         PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    FUZZ_CHECK(code != nullptr);
    match = pcre2_match_data_create_from_pattern(code, nullptr);
    context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, 1000000);
  }

  // The group's text at the first match; nothing when there is none. False when PCRE2 gave up.
  bool search(std::string_view text, int group, std::optional<std::string_view>& found) const {
    found.reset();
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               match, context);
    if (rc == PCRE2_ERROR_NOMATCH) return true;
    if (rc < 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
    found = text.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Pattern fenced("```json\\s*([\\s\\S]*?)\\s*```");
  static const Pattern braces("\\{[\\s\\S]*\\}");
  const std::string text(reinterpret_cast<const char*>(data), size);

  avans::Json expected;  // null
  std::optional<std::string_view> found;
  if (!fenced.search(text, 1, found)) return 0;
  bool done = false;
  if (found) {
    avans::Json value = avans::parse_json_text(*found);
    if (!value.is_discarded()) {
      expected = std::move(value);
      done = true;
    }
  }
  if (!done) {
    if (!braces.search(text, 0, found)) return 0;
    if (found) {
      avans::Json value = avans::parse_json_text(*found);
      if (!value.is_discarded()) expected = std::move(value);
    }
  }
  FUZZ_CHECK(avans::recognition::json_in_reply(avans::Json(text)) == expected);
  return 0;
}
