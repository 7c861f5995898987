#include "common/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace avans {
namespace {

std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonNesting, CountsOpenContainersOutsideStrings) {
  const struct {
    std::string text;
    std::size_t max_depth;
    bool within;
  } cases[] = {
      {"", 0, true},
      {"1", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {"[[]]", 1, false},
      {"[[], [], {}]", 1, false},
      {"[1, [2], {\"a\": 3}]", 2, true},
      {"{\"a\": {\"b\": [1]}}", 2, false},
      {"{\"a\": {\"b\": [1]}}", 3, true},
      // Brackets and braces inside strings are text, escaped quotes included.
      {"[\"[[[{{{\"]", 1, true},
      {"[\"\\\"[[[\"]", 1, true},
      {"[\"\\\\\", [[]]]", 2, false},
      {"[\"\\\\\", [[]]]", 3, true},
      // Siblings do not add up; closed levels are given back.
      {"[[[]], [[]], [[]]]", 3, true},
      {nested(256), 256, true},
      {nested(257), 256, false},
      // A stray closer does not buy depth for what follows.
      {"]]]]" + nested(3), 2, false},
      // An unterminated string hides the rest; the parser refuses such text anyway.
      {"[\"" + nested(10), 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_nesting_within(c.text, c.max_depth), c.within)
        << c.text.substr(0, 40) << " / " << c.max_depth;
  }
  EXPECT_TRUE(json_nesting_within(nested(kMaxJsonDepth)));
  EXPECT_FALSE(json_nesting_within(nested(kMaxJsonDepth + 1)));
}

TEST(ParseJsonText, ParsesJsonWithinTheDepthAndDiscardsTheRest) {
  EXPECT_EQ(parse_json_text(R"({"a": [1, "б"], "c": null})"),
            Json::parse(R"({"a": [1, "б"], "c": null})"));
  EXPECT_EQ(parse_json_text(nested(kMaxJsonDepth, "7")), Json::parse(nested(kMaxJsonDepth, "7")));
  EXPECT_EQ(parse_json_text("[[1]]", 2), Json::parse("[[1]]"));
  for (const std::string& refused :
       {std::string(""), std::string("{"), std::string("[1,]"), std::string("\"\xff\""),
        std::string("1 2"), std::string("[[1]]"), nested(kMaxJsonDepth + 1),
        // Deep inside a sibling of a shallow member, as an attacker would hide it.
        "[{\"a\": " + nested(200000) + ", \"b\": 1}]",
        // Far too deep and never closed.
        std::string(1000000, '[')}) {
    const std::size_t max_depth = refused == "[[1]]" ? 1 : kMaxJsonDepth;
    EXPECT_TRUE(parse_json_text(refused, max_depth).is_discarded()) << refused.substr(0, 40);
  }
}

// The parser itself is the oracle: every text, long strings or not, must come out as it says,
// value or refusal, whichever way the fast path cuts it.
TEST(ParseJsonTextMovingStrings, AgreesWithTheParserOnEveryText) {
  const std::string ascii(5000, 'A');
  std::string base64;
  for (int i = 0; i < 3000; ++i) base64 += "QUJD+/9=";
  std::string cyrillic;
  for (int i = 0; i < 2000; ++i) cyrillic += "чек €😀";
  const auto q = [](const std::string& s) { return "\"" + s + "\""; };
  const std::string texts[] = {
      // Arguments as the pages send them, the long one anywhere in the array.
      "[\"id\", " + q(base64) + ", \"receipt.jpg\"]",
      " \n[" + q(base64) + "]\t ",
      "[" + q(ascii) + "," + q(cyrillic) + ", 1.5, null, " + q(base64) + "]",
      // Earlier elements with commas and brackets of their own do not shift the index.
      "[{\"a\": [1, 2, \"x,]\"]}, [3, [4]], \"\\\",[\", " + q(ascii) + "]",
      // Left to the parser: not directly in the top array, or not plain text.
      "[[" + q(ascii) + "]]",
      "{\"a\": " + q(ascii) + "}",
      q(ascii),
      "[" + q(ascii + "\\n" + ascii) + "]",
      "[" + q(ascii + "\\\"" + ascii) + "]",
      "[" + q(ascii + "\\u0041") + "]",
      // Refused by the parser, so refused here: control characters, broken UTF-8 (a stray byte,
      // an overlong form, a surrogate, past U+10FFFF, cut short at the end).
      "[" + q(ascii + "\t" + ascii) + "]",
      "[" + q(ascii + std::string(1, '\0')) + "]",
      "[" + q(ascii + "\xff") + "]",
      "[" + q(ascii + "\xc0\xaf") + "]",
      "[" + q(ascii + "\xed\xa0\x80") + "]",
      "[" + q(ascii + "\xf4\x90\x80\x80") + "]",
      "[" + q(ascii + "\xd1") + "]",
      // Refused around a plain long string: what is outside it decides alone.
      "[" + q(ascii) + ",]",
      "[" + q(ascii) + "] []",
      "[" + q(ascii) + " " + q(ascii) + "]",
      "[" + q(ascii),
      "[\"" + ascii,
      "[" + q(ascii) + ", " + nested(kMaxJsonDepth) + "]",
      "[" + q(ascii) + ", " + nested(kMaxJsonDepth - 1) + "]",
      "[1, " + q(ascii) + ", tru]",
  };
  for (const std::string& text : texts) {
    const Json expected = parse_json_text(text);
    const Json got = parse_json_text_moving_strings(text);
    ASSERT_EQ(got.is_discarded(), expected.is_discarded()) << text.substr(0, 80);
    if (!expected.is_discarded()) {
      EXPECT_EQ(got, expected) << text.substr(0, 80);
    }
  }
}

}  // namespace
}  // namespace avans
