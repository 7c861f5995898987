#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace avans {
namespace {

// The one rule, as every reader of UTF-8 in the program applies it: each case's length, the
// code point it decodes to and that encoding the code point gives the same bytes back.
TEST(Utf8Rule, AcceptsOnlyShortestFormsOfScalarValues) {
  struct Case {
    std::string bytes;
    std::size_t length;
    char32_t code = 0;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {std::string("\0", 1), 1, 0},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},  // the first two-byte form
      {"\xC1\xBF", 0},        // overlong U+007F
      {"\xC0\x80", 0},        // overlong NUL
      {"\xC0\xAF", 0},        // overlong "/"
      {"\xD0\x96", 2, U'Ж'},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xE0\x9F\xBF", 0},          // overlong U+07FF
      {"\xE0\x80\xAF", 0},          // overlong "/"
      {"\xED\x9F\xBF", 3, 0xD7FF},  // just below the surrogates
      {"\xED\xA0\x80", 0},          // U+D800, a surrogate
      {"\xED\xBF\xBF", 0},          // U+DFFF, the last surrogate
      {"\xEE\x80\x80", 3, 0xE000},  // just above them
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF0\x8F\xBF\xBF", 0},  // overlong U+FFFF
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\x80", 0},  // a stray continuation byte
      {"\xBF", 0},
      {"\xFF", 0},
      {"\xC3", 0},  // truncated at the end of the text
      {"\xE2\x82", 0},
      {"\xF0\x9F\x98", 0},
      {"\xE2\x28\xA1", 0},  // a continuation byte missing in the middle
      {"\xF0\x9F\x98\x28", 0},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.bytes);
    EXPECT_EQ(utf8_sequence_length(c.bytes, 0), c.length) << shown;
    EXPECT_EQ(is_utf8(c.bytes), c.length == c.bytes.size()) << shown;
    EXPECT_EQ(is_utf8("ok " + c.bytes + " ok"), c.length == c.bytes.size()) << shown;
    if (c.length == 0) continue;
    EXPECT_EQ(utf8_code_point(c.bytes, 0, c.length), c.code) << shown;
    std::string encoded;
    append_utf8(encoded, c.code);
    EXPECT_EQ(encoded, c.bytes) << shown;
  }
  // The start need not be the beginning of the text.
  EXPECT_EQ(utf8_sequence_length("ab\xD0\x96", 2), 2u);
  EXPECT_EQ(utf8_code_point("ab\xD0\x96", 2, 2), U'Ж');
  EXPECT_EQ(utf8_sequence_length("ab\xD0\x96", 3), 0u);
  EXPECT_TRUE(is_utf8(""));
}

TEST(ValidUtf8, ReplacesEachBadByteAndKeepsTheRest) {
  EXPECT_EQ(valid_utf8(""), "");
  EXPECT_EQ(valid_utf8("Чек № 5 😀"), "Чек № 5 😀");
  EXPECT_EQ(valid_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  // One replacement per byte that starts no valid sequence, then reading resumes at the next.
  EXPECT_EQ(valid_utf8("a\xFF!"), "a\uFFFD!");
  EXPECT_EQ(valid_utf8("\xE2\x82"), "\uFFFD\uFFFD");
  EXPECT_EQ(valid_utf8("\xE2\x82Ж"), "\uFFFD\uFFFDЖ");
  EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(valid_utf8("\xC3\xA9\x80"), "é\uFFFD");
}

}  // namespace
}  // namespace avans
