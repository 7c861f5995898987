// The report date as the АО-1 form prints it: day, genitive month name and two-digit year
// ("5", "марта", "24"), read as a calendar date in one of its seven forms on the whole text, and
// the date text the form shows ("2024-03-05" turned into "05.03.2024").
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans::exports {

struct DateParts {
  std::string day;         // no leading zero
  std::string month;       // genitive name
  std::string year_short;  // the year's decimal text from its third character on
  bool empty() const { return day.empty() && month.empty() && year_short.empty(); }
};

// The date as read_calendar_date reads it: %d.%m.%Y, %d/%m/%Y, %Y-%m-%d, %d-%m-%Y, %d.%m.%y,
// %d/%m/%y or %d-%m-%y on the whole text, no blanks around it. All parts are empty when the
// text is none of them (or it is not text).
DateParts date_parts(const Json& report_date);

// Three hyphen-separated pieces are put in reverse order joined by full stops; anything else
// is the date's value text unchanged (empty text for null).
std::string report_date_text(const Json& report_date);

}  // namespace avans::exports
