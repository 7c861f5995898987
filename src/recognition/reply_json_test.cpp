#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "recognition/ai_service.h"
#include "recognition/unicode_pattern.h"

namespace avans::recognition {
namespace {

// What the two patterns the search stands for find, as the program found it before: right, but
// slow beyond a few thousand characters, so it serves only as a check on small replies.
Json pattern_search(const std::string& reply) {
  static const UnicodePattern fenced("```json\\s*([\\s\\S]*?)\\s*```");
  static const UnicodePattern braces("\\{[\\s\\S]*\\}");
  for (const auto& [pattern, group] : {std::pair{&fenced, 1}, std::pair{&braces, 0}}) {
    if (auto match = pattern->find(reply)) {
      Json value = Json::parse(group ? match->group1 : match->whole, nullptr, false);
      if (!value.is_discarded()) return value;
    }
  }
  return nullptr;
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ExtractJson, FindsTheReceiptInTheWaysModelsWriteIt) {
  const struct {
    const char* reply;
    const char* found;  // JSON text of the value found; "null" for none
  } cases[] = {
      {"```json\n{\"a\": 1}\n```", R"({"a": 1})"},
      {"Вот данные чека: {\"a\": \"б\"} — проверьте их.", R"({"a": "б"})"},
      // A capital fence is not the first pattern's; the braces inside it are found all the same.
      {"```JSON\n{\"a\": 1}\n```", R"({"a": 1})"},
      // The widest {...} stretch spans prose braces or two objects and does not parse.
      {"```JSON\n{\"a\": 1}\n``` Формат: {поле}", "null"},
      {"{\"a\": 1} и ещё {\"b\": 2}", "null"},
      {"Шаблон {…}, ответ: {\"a\": 1}", "null"},
      // A fenced list is taken whole; a bare list only through its one object.
      {"```json\n[{\"a\": 1}]\n```", R"([{"a": 1}])"},
      {"[{\"a\": 1}]", R"({"a": 1})"},
      {"[{\"a\": 1}, {\"b\": 2}]", "null"},
      // When the first fence does not parse, the whole reply is searched, never a later fence.
      {"```json\nне JSON\n``` {\"a\": 1}", R"({"a": 1})"},
      {"```json\nне JSON\n```\n```json\n[1, 2]\n```", "null"},
      {"```json\n{}\n```", "{}"},
      // Unicode whitespace (here no-break spaces) around the fenced JSON is not part of it.
      {"Образец {x}\n```json\u00a0{\"a\": 1}\u00a0```", R"({"a": 1})"},
      {"Чек не распознан", "null"},
      {"", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AIService::_extract_json(c.reply), Json::parse(c.found)) << c.reply;
  }
}

TEST(ExtractJson, EmptyValuesFindNothingAndOtherValuesAreRefused) {
  for (const Json& empty : {Json(nullptr), Json(false), Json(0), Json::array(), Json::object()}) {
    EXPECT_TRUE(AIService::_extract_json(empty).is_null()) << empty.dump();
  }
  for (const Json& other : {Json::array({"{}"}), Json(5), Json(true), Json({{"a", 1}})}) {
    EXPECT_THROW(AIService::_extract_json(other), std::runtime_error) << other.dump();
  }
}

// Replies where whitespace, broken bytes and fences decide what is found; each is also checked
// against the patterns themselves.
TEST(ExtractJson, FindsWhatThePatternsFind) {
  const struct {
    std::string reply;
    const char* found;
  } cases[] = {
      // \s is Unicode whitespace: line and paragraph separators, ideographic space, NEL, the
      // Mongolian vowel separator; not the zero-width space.
      {"```json\u3000[1, 2]\u2028\u205f```", "[1, 2]"},
      {"```json\u0085[1]\u0085\u180e```", "[1]"},
      {"```json\u200b[1]```", "null"},
      {"```json [1]\u200b ```", "null"},
      {"```json```", "null"},
      {"```json \n ```", "null"},
      {"```json[1]````", "[1]"},
      {"```json\n[1]\n``` и ```json\n[2]\n```", "[1]"},
      // An unclosed fence leaves the braces.
      {"```json\n{\"a\": 1}", R"({"a": 1})"},
      {"```json\n{\"a\": 1} ``", R"({"a": 1})"},
      {"текст ``` {\"a\": 1} ```json", R"({"a": 1})"},
      // No match spans a byte that is not UTF-8.
      {"```json [1] \xff ``` {\"a\": 1}", R"({"a": 1})"},
      {"```json [1] \xff ```json [2] ```", "[2]"},
      {"\xff```json[1]```", "[1]"},
      {"```json [1\xff] ```", "null"},
      {"{\"a\": 1} \xff {\"b\": 2}", R"({"a": 1})"},
      {"{\"a\": \xff 1}", "null"},
      {"{\"a\": 1\xe0\xa0}", "null"},
      {"{\"a\": 1}\xed\xa0\x80{\"b\": 2}", R"({"a": 1})"},
      {"{\"a\": 1}\xc0\xaf{\"b\": 2}", R"({"a": 1})"},
      {"{\"a\": 1}\xf4\x90\x80\x80{\"b\": 2}", R"({"a": 1})"},
      {"{\"a\": \"\xd0\"}", "null"},
      {std::string("```json\0[1]\0```", 15), "null"},
      {"} {\"a\": 1}", R"({"a": 1})"},
      {"{\"a\": 1} {", R"({"a": 1})"},
  };
  for (const auto& c : cases) {
    const Json found = AIService::_extract_json(c.reply);
    EXPECT_EQ(found, Json::parse(c.found)) << c.reply;
    EXPECT_EQ(found, pattern_search(c.reply)) << c.reply;
  }
}

// Random replies from the pieces that matter to the search agree with the patterns.
TEST(ExtractJson, AgreesWithThePatternsOnRandomReplies) {
  const std::vector<std::string> pieces = {
      "```json", "```", "``",   "`",        "{",    "}",  "{\"a\": 1}", "[2]",
      "1",       "\"",  ":",    ",",        " ",    "\n", "\u00a0",     "\u3000",
      "\u200b",  "ж",   "\xff", "\xe0\xa0", "\xa0", "x",  "json"};
  std::mt19937 random(20240301);
  std::uniform_int_distribution<std::size_t> length(0, 12), piece(0, pieces.size() - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string reply;
    for (std::size_t n = length(random); n > 0; --n) reply += pieces[piece(random)];
    if (reply.empty()) continue;  // empty text is "no reply", not a search
    ASSERT_EQ(AIService::_extract_json(reply), pattern_search(reply)) << reply;
  }
}

// Every code point the pattern's \s matches, and no other, is passed over around a block.
TEST(ExtractJson, WhitespaceIsThePatternsWhitespace) {
  std::string all;  // every code point but the surrogates, in order
  std::vector<char32_t> code_points;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    code_points.push_back(c);
    if (c < 0x80) {
      all += static_cast<char>(c);
    } else if (c < 0x800) {
      all += static_cast<char>(0xC0 | (c >> 6));
      all += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      all += static_cast<char>(0xE0 | (c >> 12));
      all += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      all += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      all += static_cast<char>(0xF0 | (c >> 18));
      all += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      all += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      all += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::vector<std::string> spaces;  // as the pattern finds them
  static const UnicodePattern space("\\s");
  for (std::size_t at = 0; auto match = space.find(all, at);) {
    spaces.emplace_back(match->whole);
    at = static_cast<std::size_t>(match->whole.data() - all.data()) + match->whole.size();
  }
  ASSERT_GT(spaces.size(), 20u);
  EXPECT_EQ(spaces.front(), "\t");
  EXPECT_EQ(spaces.back(), "\u3000");

  std::size_t at = 0, next_space = 0;
  for (const char32_t c : code_points) {
    const std::size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const std::string ch = all.substr(at, n);
    at += n;
    const bool is_space = next_space < spaces.size() && spaces[next_space] == ch;
    if (is_space) ++next_space;
    // Past U+3000 the pattern has no whitespace (checked above): a sample of the planes beyond
    // the first is enough there, and keeps the test quick.
    if (c > 0xFFFF && c % 4099 != 0 && c != 0x10FFFF) continue;
    // Around a block the whitespace is left out and 1 is found; anything else spoils it.
    ASSERT_EQ(AIService::_extract_json("```json" + ch + "1" + ch + "```") == Json(1), is_space)
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(next_space, spaces.size());
}

// A fence left open before a long run of whitespace made the pattern search take minutes and
// then fail; the braces after it are found at once.
TEST(ExtractJson, AnUnclosedFenceBeforeLongWhitespaceFallsBackToTheBraces) {
  for (const char* space : {" ", "\u3000"}) {
    std::string reply = "```json";
    for (int i = 0; i < 10000; ++i) reply += space;
    reply += "{\"a\": 1}";
    EXPECT_EQ(AIService::_extract_json(reply), Json::parse(R"({"a": 1})")) << space;
  }
}

// JSON nested deeper than the program reads is no JSON, in the fence and in the braces alike.
TEST(ExtractJson, DeeplyNestedJsonIsNoJson) {
  const std::string deep = nested(100000);
  for (const std::string& reply : {"```json\n" + deep + "\n```", "{\"items\": " + deep + "}",
                                   "{\"items\": [" + std::string(1000000, '{') + "]}"}) {
    EXPECT_TRUE(AIService::_extract_json(reply).is_null()) << reply.substr(0, 40);
  }
  EXPECT_EQ(
      AIService::_extract_json("```json\n{\"items\": " + nested(250) + "}\n```")["items"].size(),
      1u);
}

}  // namespace
}  // namespace avans::recognition
