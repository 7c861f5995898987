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

}  // namespace
}  // namespace avans
