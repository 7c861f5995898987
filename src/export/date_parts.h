// The report date as the АО-1 form prints it: day, genitive month name and two-digit year
// ("5", "марта", "24"), read with the first of seven formats that accepts the whole text, and
// the date text the form shows ("2024-03-05" turned into "05.03.2024").
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans {

struct DateParts {
  std::string day;         // no leading zero
  std::string month;       // genitive name
  std::string year_short;  // the year's decimal text from its third character on
  bool empty() const { return day.empty() && month.empty() && year_short.empty(); }
};

// Tries, in order, %d.%m.%Y, %d/%m/%Y, %Y-%m-%d, %d-%m-%Y, %d.%m.%y, %d/%m/%y, %d-%m-%y: the
// whole text must match, day and month take one or two digits, %Y exactly four digits and %y
// exactly two (00-68 -> 2000-2068, 69-99 -> 1969-1999), and the date must exist. All parts are
// empty when no format accepts the text (or it is not text).
DateParts date_parts(const Json& report_date);

// Three hyphen-separated pieces are put in reverse order joined by full stops; anything else
// is the date's value text unchanged (empty text for null).
std::string report_date_text(const Json& report_date);

}  // namespace avans
