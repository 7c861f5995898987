#include "export/safe_number.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace avans {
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

TEST(SafeNumber, RefusesInvalidUtf8) {
  EXPECT_THROW(safe_number("a\xff"
                           "b"),
               std::runtime_error);
}

}  // namespace
}  // namespace avans
