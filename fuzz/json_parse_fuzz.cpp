// The three readers of JSON text against nlohmann's own parse, on the input and on the input
// with its markers grown into long strings ("#" into 4,100 ASCII letters, "~" into 2,100 "ж"),
// since the moving parse cuts out only strings of 4,096 bytes or more:
//  - parse_json_text: nlohmann's value or refusal wherever the nesting is within the bound, a
//    refusal beyond it;
//  - parse_json_text_moving_strings: the same value or refusal as parse_json_text;
//  - append_recompacted_json: when it takes a text, exactly to_json_compact of its parse, and
//    nothing appended when it refuses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json_parse.h"
#include "common/json_recompact.h"
#include "common/json_text.h"
#include "fuzz_check.h"

namespace {

// The first four markers grow; more would only slow each run.
std::string grown(std::string_view text) {
  std::string out;
  int markers = 0;
  for (char c : text) {
    if ((c == '#' || c == '~') && ++markers > 4) {
      out += c;
    } else if (c == '#') {
      out.append(4100, 'x');
    } else if (c == '~') {
      for (int i = 0; i < 2100; ++i) out += "ж";
    } else {
      out += c;
    }
  }
  return out;
}

void check(const std::string& text) {
  const avans::Json value = avans::parse_json_text(text);
  if (avans::json_nesting_within(text)) {
    const avans::Json plain = avans::Json::parse(text, nullptr, false);
    FUZZ_CHECK(plain.is_discarded() == value.is_discarded());
    if (!value.is_discarded()) FUZZ_CHECK(plain == value);
  } else {
    FUZZ_CHECK(value.is_discarded());
  }

  const avans::Json moved = avans::parse_json_text_moving_strings(text);
  FUZZ_CHECK(moved.is_discarded() == value.is_discarded());
  if (!value.is_discarded()) FUZZ_CHECK(moved == value);

  std::string out = "[";
  if (avans::append_recompacted_json(out, text)) {
    FUZZ_CHECK(!value.is_discarded());
    FUZZ_CHECK(out == "[" + avans::to_json_compact(avans::Json::parse(text)));
  } else {
    FUZZ_CHECK(out == "[");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check(text);
  if (text.find_first_of("#~") != std::string::npos) check(grown(text));
  return 0;
}
