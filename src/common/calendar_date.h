// Calendar dates: which days exist, and the date read from the free text that receipts and
// reports carry. The forms are those the АО-1 export reads a report date in: D.M.YYYY, D/M/YYYY,
// YYYY-M-D, D-M-YYYY, D.M.YY, D/M/YY, D-M-YY (day and month of one or two digits, a two-digit
// year 00-68 as 2000-2068 and 69-99 as 1969-1999), and the date must exist. The reader takes
// the whole text and nothing around it; the checks of typed dates, which forgive blanks around
// the date, say so by reading it with read_calendar_date_trimmed.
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

// Whether the day exists in the Gregorian calendar, years 1 to 9999.
bool is_real_date(int year, int month, int day);

// One of the seven forms making up the whole of `text`.
std::optional<CalendarDate> read_calendar_date(std::string_view text);

// The same with spaces, tabs, carriage returns and line feeds around the date allowed.
std::optional<CalendarDate> read_calendar_date_trimmed(std::string_view text);

// Today in the local time zone.
CalendarDate local_today();

}  // namespace avans
