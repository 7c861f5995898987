// The number a new report is proposed: the largest number among the reports of its year, plus
// one, written as that number was ("АО-12" gives "АО-13", "007" gives "008", "12/2024" gives
// "13/2024"); "1" for the first report of a year. The program keeps one organisation, so the
// reports of a year are all its reports dated in that year (by their report date, or their
// creation when the date cannot be read).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/calendar_date.h"
#include "common/json_text.h"

namespace avans::store {

// Where the counting number stands in a report number: the last run of digits, unless that run
// is the year itself ("12/2024") and another run stands before it. Null when there is none.
struct NumberParts {
  std::string prefix;
  std::string digits;
  std::string suffix;
};
std::optional<NumberParts> counting_number(std::string_view report_number, int year);

// The number after `parts`, its digits as wide as before or wider ("009" → "010", "99" → "100").
std::string next_number(const NumberParts& parts);

// The proposal for a report dated `report_date` (any text a report date is typed in; today's
// year when it cannot be read as a date).
std::string db_propose_report_number(const Json& report_date,
                                     const CalendarDate& today = local_today());

}  // namespace avans::store
