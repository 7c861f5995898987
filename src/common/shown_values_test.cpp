/*
 * Checks both formatters on typical input and on the edges where text is passed through or
 * rounding changes the digits.
 */
#include "common/shown_values.h"

#include <gtest/gtest.h>

namespace avans {
namespace {

TEST(ShownValues, DatesAreWrittenDayMonthYearWhateverTheirForm) {
  // The last three come back unchanged because they do not read as dates; 31 February has the
  // right form but no such day exists.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-15", "15.12.2026"},
      {" 2.3.24 ", "02.03.2024"},
      {"5/3/2024", "05.03.2024"},
      {"15.12.2026", "15.12.2026"},
      {"5 марта", "5 марта"},
      {"31.02.2024", "31.02.2024"},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown_date(text), shown) << text;
}

TEST(ShownValues, RublesAreGroupedByThreeWithADecimalComma) {
  const std::string nbsp = "\u00A0";
  // 999.999 must be rounded before grouping, since only the carry to 1000 creates a second group.
  const std::pair<double, std::string> cases[] = {
      {1140, "1" + nbsp + "140,00"},     {0.3, "0,30"},
      {999.999, "1" + nbsp + "000,00"},  {-12345678.9, "-12" + nbsp + "345" + nbsp + "678,90"},
      {123456, "123" + nbsp + "456,00"}, {-0.001, "0,00"},
  };
  for (const auto& [rubles, shown] : cases) EXPECT_EQ(shown_rubles(rubles), shown) << rubles;
}

}  // namespace
}  // namespace avans
