#include "exports/safe_number.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace avans::exports {
namespace {

TEST(SafeNumber, ReplacesEachUnsafeCharacterWithOneUnderscore) {
  struct Case {
    const char* number;
    const char* expected;
  } cases[] = {
      {"12/2024", "12_2024"},
      {"АО/15: март", "АО_15_ март"},
      {"№7", "_7"},
      {"", ""},
      {"a-b_c. d", "a-b_c. d"},
      {"ёЁ Ωλ 東京 ٣", "ёЁ Ωλ 東京 ٣"},  // letters and digits of any script pass
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"\t1\n", "_1_"},
      {"//", "__"},
      {"1€2", "1_2"},       // one multi-byte character gives one underscore
      {"  x  ", "  x  "},   // nothing is trimmed
      {"и\u0306", "и_"},    // a combining mark is no letter
      {"a\u203fb", "a_b"},  // nor is connector punctuation other than "_"
      {"Ⅻ½", "Ⅻ½"},         // numeric characters of every kind stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safe_number(c.number), c.expected) << c.number;
  }
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// True when `text` ends on the end of a UTF-8 character.
bool ends_whole(const std::string& text) {
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return text.empty();
  const auto first = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  return text.size() - (lead - 1) == length;
}

TEST(FileNameWithNumber, ANameThatFitsIsAsBefore) {
  EXPECT_EQ(file_name_with_number("АО-1_", "12/2024", "_20240305_1430.xlsx"),
            "АО-1_12_2024_20240305_1430.xlsx");
  EXPECT_EQ(file_name_with_number("p", "", "s"), "ps");
  // Exactly the longest name: nothing is cut.
  const std::string number(kMaxFileNameBytes - 2, 'x');
  EXPECT_EQ(file_name_with_number("p", number, "s"), "p" + number + "s");
}

// A long number keeps as many of its characters as fit, whatever their width in bytes.
TEST(FileNameWithNumber, ALongNumberIsCutAtTheEndOfACharacter) {
  const std::string prefix = "Авансовый_отчет_";
  const std::string suffix = "_20240305.xlsx";
  for (const std::string& letter : {std::string("ж"), std::string("x"), std::string("東"),
                                    std::string("𝟘"), std::string("ж1")}) {
    for (const std::string& start : {std::string(), std::string("a"), std::string("ab")}) {
      const std::string number = start + repeated(letter, 300);
      const std::string name = file_name_with_number(prefix, number, suffix);
      SCOPED_TRACE(number);
      EXPECT_LE(name.size(), kMaxFileNameBytes);
      EXPECT_GT(name.size(), kMaxFileNameBytes - 4);  // no whole character left out needlessly
      ASSERT_EQ(name.rfind(prefix, 0), 0u);
      ASSERT_TRUE(name.ends_with(suffix));
      const std::string kept =
          name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
      EXPECT_TRUE(ends_whole(kept)) << kept;
      EXPECT_EQ(number.rfind(kept, 0), 0u);
    }
  }
  // The cut follows the number as made safe: its underscores count one byte each.
  const std::string name = file_name_with_number("", repeated("/", 300), "");
  EXPECT_EQ(name, std::string(kMaxFileNameBytes, '_'));
}

TEST(SafeNumber, RefusesInvalidUtf8) {
  EXPECT_THROW(safe_number("a\xff"
                           "b"),
               std::runtime_error);
}

}  // namespace
}  // namespace avans::exports
