#include "common/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace avans {
namespace {

// The cases sit on both sides of the change of layout: 1e15 has decpt 16 and stays fixed, 1e16 has
// 17 and turns scientific; 0.0001 has decpt -3 and stays fixed, 0.00001 has -4 and does not.
TEST(PythonFloatRepr, MatchesPythonLayout) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {300.5, "300.5"},
      {5000.0, "5000.0"},
      {114.99999999999999, "114.99999999999999"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {-2.5, "-2.5"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(python_float_repr(c.value), c.text) << c.text;
}

TEST(JsonLine, UsesStoredSeparatorsAndKeepsCyrillic) {
  Json items = Json::array();
  items.push_back(Json{{"name", "Хлеб \"Бородинский\""},
                       {"quantity", 2},
                       {"unit", "шт"},
                       {"price", 45.5},
                       {"amount", 91.0}});
  // "b" stands before "a" so that a writer or a Json type that sorted its keys would fail here.
  items.push_back(Json{{"b", nullptr},
                       {"a", true},
                       {"list", Json::array({1, 2.5})},
                       {"empty", Json::object()},
                       {"none", Json::array()}});
  EXPECT_EQ(to_json_line(items),
            "[{\"name\": \"Хлеб \\\"Бородинский\\\"\", \"quantity\": 2, \"unit\": \"шт\", "
            "\"price\": 45.5, \"amount\": 91.0}, {\"b\": null, \"a\": true, \"list\": [1, 2.5], "
            "\"empty\": {}, \"none\": []}]");
  EXPECT_EQ(to_json_line(Json::array()), "[]");
  EXPECT_EQ(to_json_line(Json("a\nb\t\x01\\")), "\"a\\nb\\t\\u0001\\\\\"");
  EXPECT_EQ(to_json_line(Json(-7)), "-7");
  // The largest 64-bit unsigned value; read through the signed type it would not come out as these
  // digits.
  EXPECT_EQ(to_json_line(Json(18446744073709551615ull)), "18446744073709551615");
}

TEST(JsonIndented, MatchesPythonIndentTwo) {
  Json settings = {{"ai_provider", "openai"},
                   {"ai_model", nullptr},
                   {"timeout", 120},
                   {"extra", {{"список", Json::array({1, "два"})}, {"пусто", Json::array()}}}};
  EXPECT_EQ(to_json_indented(settings),
            "{\n"
            "  \"ai_provider\": \"openai\",\n"
            "  \"ai_model\": null,\n"
            "  \"timeout\": 120,\n"
            "  \"extra\": {\n"
            "    \"список\": [\n"
            "      1,\n"
            "      \"два\"\n"
            "    ],\n"
            "    \"пусто\": []\n"
            "  }\n"
            "}");
  EXPECT_EQ(to_json_indented(Json::object()), "{}");
  EXPECT_EQ(to_json_indented(Json("x")), "\"x\"");
}

// A value nested far deeper than any stack allows recursion for; nlohmann builds and frees it
// without recursing, and the writers must too.
TEST(JsonWriters, WriteValuesOfAnyDepth) {
  // to_json_compact is left out of this test because it recurses once per level.
  constexpr std::size_t kDepth = 200000;
  const std::string lists = std::string(kDepth, '[') + std::string(kDepth, ']');
  const Json deep = Json::parse(lists);
  EXPECT_EQ(to_json_line(deep), lists);

  std::string maps;
  for (std::size_t i = 0; i < kDepth; ++i) maps += "{\"a\": ";
  maps += "1";
  // The space after the colon makes the input the one-line form already, so it serves as its own
  // expected text.
  maps += std::string(kDepth, '}');
  EXPECT_EQ(to_json_line(Json::parse(maps)), maps);

  // Indent 0 keeps the line breaks without the spaces that would make the text quadratic.
  std::string broken;
  // With indent 1 the spaces alone would come to about 200000 × 200000 = 4e10 bytes.
  for (std::size_t i = 0; i < kDepth; ++i) broken += "[\n";
  // The innermost list needs an element: an empty one is written as [] with no line break inside,
  // and the texts would differ.
  broken += "0";
  for (std::size_t i = 0; i < kDepth; ++i) broken += "\n]";
  EXPECT_EQ(to_json_indented(Json::parse(broken), 0), broken);
  // Elements are indented by the number of open containers and a closing bracket by one less: the
  // 2 is three lists deep and gets three spaces, its bracket two.
  EXPECT_EQ(to_json_indented(Json::parse("[[1, [[], 2]], {\"k\": [3]}]"), 1),
            "[\n [\n  1,\n  [\n   [],\n   2\n  ]\n ],\n {\n  \"k\": [\n   3\n  ]\n }\n]");
}

}  // namespace
}  // namespace avans

namespace avans {
namespace {

// nlohmann's dump is the definition of the compact form; the writer must agree on every value.
TEST(JsonCompact, WritesWhatTheDumpWrites) {
  // Appended byte by byte because the first is NUL, which would end a string built from a plain
  // literal.
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  // The malformed strings reach the branch that drops what was written so far and takes nlohmann's
  // text instead. The literal after a\xff is split because b is a hex digit and would be read as
  // part of the escape.
  const Json values[] = {
      Json::object(),
      Json::array(),
      nullptr,
      true,
      false,
      Json::parse(
          R"({"success": true, "data": {"id": "a1", "receipts": [{"items": [{"name": "Бумага",
          "amount": 778.0}, {}], "total": 1062.4}, []]}, "nested": [[[]], {"": ""}]})"),
      // Escapes and what is written as itself: controls, quotes, backslashes, slash, DEL, UTF-8.
      controls + "\"\\/\x7f",
      "ООО «Ромашка» € 😀",
      Json{{controls, "key escaped too"}, {"ключ", 1}},
      // Malformed UTF-8 in values and keys: the dump's replacement rules.
      std::string("a\xff"
                  "b"),
      std::string("\xc0\xaf"),
      std::string("\xed\xa0\x80"
                  "x"),
      std::string("\xf4\x90\x80\x80"),
      std::string("cut \xd1"),
      std::string("\xe2\x82"),
      Json{{std::string("k\xfe"), std::string("v\x80")}},
      // Numbers: integer limits and the float forms (shortest digits, exponents, zero signs).
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      std::numeric_limits<std::uint64_t>::max(),
      0,
      -1,
      Json::array({0.0,
                   -0.0,
                   1.0,
                   0.1,
                   1062.4,
                   20329552.549999956,
                   1e15,
                   1e16,
                   1e17,
                   1.5e-7,
                   0.0001,
                   0.00001,
                   1.0 / 3,
                   1e300,
                   5e-324,
                   -2.5,
                   std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}),
  };
  for (const Json& value : values) {
    // Texts are compared, not values, since 0.0 equals -0.0 and NaN equals nothing. The replace
    // handler is needed because the dump's default one throws on malformed UTF-8.
    EXPECT_EQ(to_json_compact(value), value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// Long strings are scanned 16 bytes at a time: every byte that is not written as it stands,
// at every place in a block and across block edges, among Cyrillic pairs and ASCII.
TEST(JsonCompact, WritesLongStringsAsTheDumpDoes) {
  const std::string background = "Бензин АИ-95 и Омывающая жидкость, 5 л; Кофе";
  const std::string odd[] = {
      "\"",   "\\",   "\x01",     "\n",       "\x1f",     "\x7f",     "€",        "😀",
      "\xd1", "\x80", "\xc0\xaf", "\xc1\x81", "\xc2\x80", "\xdf\xbf", "\xd1\xd1", "\xe0\x80",
  };
  for (const std::string& piece : odd) {
    for (std::size_t at = 0; at <= background.size(); ++at) {
      const std::string text = background.substr(0, at) + piece + background.substr(at);
      const Json value = text;
      ASSERT_EQ(to_json_compact(value), value.dump(-1, ' ', false, Json::error_handler_t::replace))
          << at << " " << piece;
    }
  }
}

}  // namespace
}  // namespace avans
