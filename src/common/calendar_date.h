// A calendar date read from the free text that receipts and reports carry. The forms are those
// the АО-1 export reads a report date in: D.M.YYYY, D/M/YYYY, YYYY-M-D, D-M-YYYY, D.M.YY,
// D/M/YY, D-M-YY (day and month of one or two digits, a two-digit year 00-68 as 2000-2068 and
// 69-99 as 1969-1999), the whole text with blanks around it allowed, and the date must exist.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace avans {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const CalendarDate&) const = default;
};

std::optional<CalendarDate> read_calendar_date(std::string_view text);

// Today in the local time zone.
CalendarDate local_today();

}  // namespace avans
