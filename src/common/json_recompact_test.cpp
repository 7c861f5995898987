#include "common/json_recompact.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/json_text.h"

namespace avans {
namespace {

// Whatever is taken must come out as the parse and the compact writer would write it; what
// the parse reads differently from its text (or refuses) must be left to the parse.
TEST(RecompactedJson, TakesStoredTextsAsTheParseAndDumpWouldWriteThem) {
  const char* taken[] = {
      R"([{"name": "Хлеб \"Бородинский\"", "quantity": 2, "unit": "шт", "price": 45.5, "amount": 91.0}])",
      "[]",
      " { } ",
      R"({"a": [1, -2, 0, -0, 18446744073709551615, -9223372036854775808], "b": {"c": null}})",
      R"([1.0, 0.1, 1e16, 1E5, 1.5e-7, -0.0, 1234567890123456.0, 5e-324, 2.5e+3])",
      R"(["a\nb\t\r\b\f\\", "\u0001\u001f", "€😀", true, false])",
      "\"bare text\"",
      "12.50",
      "[0.05, -0.5, 10.0, 0.0, -0.0, 99999999999999.9, 999999999999999.9, 0.10, 7.00]",
      "[123456789012345678, -123456789012345678, 1234567890123456789, -0]",
      "\t[\r\n1 ,\n2\n]\n",
  };
  for (const char* text : taken) {
    std::string out = "x";
    ASSERT_TRUE(append_recompacted_json(out, text)) << text;
    EXPECT_EQ(out, "x" + to_json_compact(Json::parse(text))) << text;
  }
}

// Sums of money are copied as they stand, without reading their value; they must be the text
// the parse and the writer would make of them, for every cent up to 10,000 either side of
// zero and for a sample of larger sums with one or two digits after the point.
TEST(RecompactedJson, MoneyCopiedAsItStandsIsWhatTheWriterPrints) {
  const auto money = [](std::int64_t cents) {
    const std::int64_t whole = (cents < 0 ? -cents : cents) / 100;
    const std::int64_t part = (cents < 0 ? -cents : cents) % 100;
    std::string text = (cents < 0 ? "-" : "") + std::to_string(whole) + ".";
    if (part % 10 == 0) return text + std::to_string(part / 10);  // 12.5, 12.0
    return text + (part < 10 ? "0" : "") + std::to_string(part);
  };
  std::mt19937_64 random(17);
  std::int64_t differing = 0;
  const auto check = [&](std::int64_t cents) {
    const std::string text = "[" + money(cents) + "]";
    std::string out;
    if (!append_recompacted_json(out, text) || out != to_json_compact(Json::parse(text))) {
      if (++differing <= 5) ADD_FAILURE() << text << " became " << out;
    }
  };
  for (std::int64_t cents = -1'000'000; cents <= 1'000'000; ++cents) check(cents);
  for (int i = 0; i < 300'000; ++i) {
    const int digits = 6 + static_cast<int>(random() % 8);  // 6 to 13 before the point
    std::int64_t limit = 1;
    for (int d = 0; d < digits + 2; ++d) limit *= 10;
    check(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit)));
  }
  EXPECT_EQ(differing, 0);
}

TEST(RecompactedJson, LeavesToTheParseWhatItWouldReadOtherwiseOrRefuse) {
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  const std::string refused[] = {
      "",
      "[1, 2",
      "[1,]",
      "{\"a\" 1}",
      "[01]",
      "[1.]",
      "[.5]",
      "[+1]",
      "[1e]",
      "tru",
      "nul",
      "[1] 2",
      "\xEF\xBB\xBF[]",          // a byte-order mark, which the parse skips
      R"(["\/"])",               // read as "/"
      R"(["\u0041"])",           // read as "A"
      R"(["\u000a"])",           // written back as "\n"
      R"(["\u001F"])",           // written back in lower case
      R"({"a": 1, "a": 2})",     // the parse keeps the last value
      "[18446744073709551616]",  // beyond 64 bits: a double to the parse
      "[-9223372036854775809]",
      "[1e400]",             // infinite: null to the dump
      "[\"a\x01\"]",         // a raw control character
      "[\"\xC3\x28\"]",      // malformed UTF-8
      "[\"\xED\xA0\x80\"]",  // a surrogate
      "[\"unterminated]",
      deep,
  };
  for (const std::string& text : refused) {
    std::string out = "x";
    EXPECT_FALSE(append_recompacted_json(out, text)) << text;
    EXPECT_EQ(out, "x") << text;
  }
}

// Long strings are scanned 16 bytes at a time: a byte that ends the run, at every place in a
// block and across block edges, must be taken or refused as the byte-by-byte rule does.
TEST(RecompactedJson, ScansLongStringsAsTheByteByByteRule) {
  const std::string background = "Бензин АИ-95 и Омывающая жидкость, 5 л; Кофе";
  const std::string taken[] = {"\\\"", "\\\\", "\\n",      "\\u001f", "\x7f",
                               "€",    "😀",    "\xc2\x80", "\xdf\xbf"};
  const std::string refused[] = {"\x01",     "\x1f",     "\xd1",     "\x80", "\xc0\xaf",
                                 "\xc1\x81", "\xd1\xd1", "\xe0\x80", "\\/",  "\\u0041"};
  for (std::size_t at = 0; at <= background.size(); ++at) {
    if (at < background.size() && (static_cast<unsigned char>(background[at]) & 0xC0) == 0x80) {
      continue;  // inside a letter
    }
    const auto text = [&](const std::string& piece) {
      return "[{\"name\": \"" + background.substr(0, at) + piece + background.substr(at) +
             "\", \"amount\": 1.5}]";
    };
    for (const std::string& piece : taken) {
      std::string out;
      ASSERT_TRUE(append_recompacted_json(out, text(piece))) << at << " " << piece;
      ASSERT_EQ(out, to_json_compact(Json::parse(text(piece)))) << at << " " << piece;
    }
    for (const std::string& piece : refused) {
      std::string out;
      ASSERT_FALSE(append_recompacted_json(out, text(piece))) << at << " " << piece;
    }
  }
}

}  // namespace
}  // namespace avans
