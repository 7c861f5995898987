/*
 * Checks the date reader against a table of texts and the results they must give, then the order
 * of dates.
 */
#include "common/calendar_date.h"

#include <gtest/gtest.h>

#include <vector>

namespace avans {
namespace {

TEST(CalendarDate, ReadsTheSevenFormsOfExistingDatesOnly) {
  using D = CalendarDate;
  // An empty {} stands for a refusal; the last row has the right form and fails only because year
  // 0 is not accepted.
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
      {" 29.02.2024 ", D{2024, 2, 29}},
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

TEST(CalendarDate, OrdersByYearThenMonthThenDay) {
  // In both pairs the earlier date has the larger day, so a comparison that began with the day
  // would fail.
  EXPECT_LT((CalendarDate{2023, 12, 31}), (CalendarDate{2024, 1, 1}));
  EXPECT_LT((CalendarDate{2024, 2, 28}), (CalendarDate{2024, 3, 1}));
  // A fixed past date lets this hold on any later day.
  EXPECT_GT(local_today(), (CalendarDate{2020, 1, 1}));
}

}  // namespace
}  // namespace avans
