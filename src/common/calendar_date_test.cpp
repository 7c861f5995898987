/*
 * Tables of inputs and expected results drive the readers and the existence check, with an empty
 * optional standing for a refusal. Strict and trimmed reading are tested apart, so that a blank
 * accepted by one is shown to be refused by the other. The last test covers the ordering of dates
 * and reads the machine's clock.
 */
#include "common/calendar_date.h"

#include <gtest/gtest.h>

#include <vector>

namespace avans {
namespace {

TEST(CalendarDate, ReadsTheSevenFormsOfExistingDatesOnly) {
  using D = CalendarDate;
  // Refusals come from different steps: "005.03.2024" has a day of three digits, "05..2024" an
  // empty month, while "0000-01-01" reads well as digits and fails because year 0 is out of range.
  const std::vector<std::pair<std::string, std::optional<D>>> cases = {
      {"05.03.2024", D{2024, 3, 5}},
      {"5.3.2024", D{2024, 3, 5}},
      {"05/03/2024", D{2024, 3, 5}},
      {"2024-03-05", D{2024, 3, 5}},
      {"2024-3-5", D{2024, 3, 5}},
      {"05-03-2024", D{2024, 3, 5}},
      {"05.03.24", D{2024, 3, 5}},
      {"05/03/68", D{2068, 3, 5}},
      {"05-03-69", D{1969, 3, 5}},
      {"29.02.2024", D{2024, 2, 29}},
      {" 29.02.2024 ", {}},
      {"05.03.2024\n", {}},
      {"29.02.2023", {}},
      {"31.04.2024", {}},
      {"00.03.2024", {}},
      {"05.13.2024", {}},
      {"05.03.202", {}},
      {"05.03.2024г", {}},
      {"05.03/2024", {}},
      {"2024.03.05", {}},
      {"2024/03/05", {}},
      {"005.03.2024", {}},
      {"05.03.2024 12:30", {}},
      {"", {}},
      {"вчера", {}},
      {"5 марта 2024", {}},
      {"05..2024", {}},
      {"0000-01-01", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_calendar_date(text), expected) << '"' << text << '"';
  }
}

TEST(CalendarDate, TrimmedReadingForgivesBlanksAroundTheDateOnly) {
  using D = CalendarDate;
  // Trimming leaves inner blanks alone, so the month in "05. 03.2024" is three characters long and
  // refused. The vertical tab is not among the blanks trimmed.
  const std::vector<std::pair<std::string, std::optional<D>>> cases = {
      {" 29.02.2024 ", D{2024, 2, 29}},
      {"\t2024-03-05\r\n", D{2024, 3, 5}},
      {"05.03.24", D{2024, 3, 5}},
      {"05. 03.2024", {}},
      {"\v05.03.2024", {}},
      {"  ", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_calendar_date_trimmed(text), expected) << '"' << text << '"';
  }
}

// Every day-of-month rule of the program (receipt text, fiscal codes, typed dates) is this one.
TEST(CalendarDate, RealDatesFollowTheGregorianLeapYears) {
  // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February; 2000 has one.
  const struct {
    int year, month, day;
    bool real;
  } cases[] = {
      {2024, 2, 29, true},  {2023, 2, 29, false}, {2000, 2, 29, true},   {1900, 2, 29, false},
      {2100, 2, 29, false}, {2023, 2, 28, true},  {2024, 4, 31, false},  {2024, 12, 31, true},
      {2024, 1, 32, false}, {2024, 0, 1, false},  {2024, 13, 1, false},  {2024, 1, 0, false},
      {2024, -1, 1, false}, {2024, 1, -5, false}, {1, 1, 1, true},       {0, 1, 1, false},
      {9999, 12, 31, true}, {10000, 1, 1, false}, {2024, 1, 256, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_real_date(c.year, c.month, c.day), c.real)
        << c.year << '-' << c.month << '-' << c.day;
  }
}

TEST(CalendarDate, OrdersByYearThenMonthThenDay) {
  // The earlier date has the larger month and day, so the year must be compared first.
  EXPECT_LT((CalendarDate{2023, 12, 31}), (CalendarDate{2024, 1, 1}));
  EXPECT_LT((CalendarDate{2024, 2, 28}), (CalendarDate{2024, 3, 1}));
  // Holds only where the system clock is set later than 1 January 2020.
  EXPECT_GT(local_today(), (CalendarDate{2020, 1, 1}));
}

}  // namespace
}  // namespace avans
