/*
 * Pins how the two date functions differ: one accepts only real calendar dates in the listed
 * forms, the other moves text around without judging it.
 */
#include "exports/date_parts.h"

#include <gtest/gtest.h>

namespace avans::exports {
namespace {

TEST(DateParts, AcceptsTheSevenFormatsOnTheWholeText) {
  // Empty expectations mark refused text. The dates in 68 and 69 lie on either side of the usual
  // strptime change of century, but only the two printed digits are compared, so the century
  // chosen is not seen here.
  const struct {
    const char* date;
    const char* day;
    const char* month;
    const char* year;
  } cases[] = {
      {"2024-03-05", "5", "марта", "24"},
      {"05.03.2024", "5", "марта", "24"},
      {"5.3.2024", "5", "марта", "24"},
      {"05/03/2024", "5", "марта", "24"},
      {"05-03-2024", "5", "марта", "24"},
      {"5/3/24", "5", "марта", "24"},
      {"31.12.68", "31", "декабря", "68"},
      {"01.01.69", "1", "января", "69"},
      {"29.02.2024", "29", "февраля", "24"},
      {"7-11-05", "7", "ноября", "05"},
      {"31.02.2024", "", "", ""},
      {"29.02.2023", "", "", ""},
      {"05.03.2024 ", "", "", ""},
      {"5.3.024", "", "", ""},
      {"05.13.2024", "", "", ""},
      {"00.03.2024", "", "", ""},
      {"005.03.2024", "", "", ""},
      {"2024/03/05", "", "", ""},
      {"March 5", "", "", ""},
      {"", "", "", ""},
  };
  // The date is streamed into each check to name the failing case.
  for (const auto& c : cases) {
    const auto parts = date_parts(c.date);
    EXPECT_EQ(parts.day, c.day) << c.date;
    EXPECT_EQ(parts.month, c.month) << c.date;
    EXPECT_EQ(parts.year_short, c.year) << c.date;
  }
  EXPECT_TRUE(date_parts(nullptr).empty());
}

TEST(DateParts, ReportDateTextReversesThreeHyphenPieces) {
  EXPECT_EQ(report_date_text("2024-03-05"), "05.03.2024");
  // A day-first date with hyphens is reversed as well, which puts the year in front.
  EXPECT_EQ(report_date_text("05-03-2024"), "2024.03.05");
  EXPECT_EQ(report_date_text("05.03.2024"), "05.03.2024");
  EXPECT_EQ(report_date_text("5/3/24"), "5/3/24");
  EXPECT_EQ(report_date_text("2024-03"), "2024-03");
  EXPECT_EQ(report_date_text("a-b-c-d"), "a-b-c-d");
  EXPECT_EQ(report_date_text("--"), "..");
  EXPECT_EQ(report_date_text(nullptr), "");
}

}  // namespace
}  // namespace avans::exports
