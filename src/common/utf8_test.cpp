#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace avans {
namespace {

TEST(Utf8SequenceLength, AcceptsOnlyShortestFormsOfScalarValues) {
  struct Case {
    std::string bytes;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", 1},
      {"\x7F", 1},
      {"\xC2\x80", 2},          // U+0080, the first two-byte form
      {"\xC1\xBF", 0},          // overlong U+007F
      {"\xC0\x80", 0},          // overlong NUL
      {"\xDF\xBF", 2},          // U+07FF
      {"\xE0\xA0\x80", 3},      // U+0800
      {"\xE0\x9F\xBF", 0},      // overlong U+07FF
      {"\xED\x9F\xBF", 3},      // U+D7FF, just below the surrogates
      {"\xED\xA0\x80", 0},      // U+D800, a surrogate
      {"\xEF\xBF\xBF", 3},      // U+FFFF
      {"\xF0\x90\x80\x80", 4},  // U+10000
      {"\xF0\x8F\xBF\xBF", 0},  // overlong U+FFFF
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\x80", 0},  // a stray continuation byte
      {"\xFF", 0},
      {"\xE2\x82", 0},      // truncated at the end of the text
      {"\xE2\x28\xA1", 0},  // a continuation byte missing in the middle
      {"\xF0\x9F\x98\x28", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_sequence_length(c.bytes, 0), c.length) << ::testing::PrintToString(c.bytes);
  }
  // The start need not be the beginning of the text.
  EXPECT_EQ(utf8_sequence_length("ab\xD0\x96", 2), 2u);
  EXPECT_EQ(utf8_sequence_length("ab\xD0\x96", 3), 0u);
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
