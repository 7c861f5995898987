/*
 * Proposes the number for a new report by continuing the numbering of its year.
 * db_propose_report_number settles the year from the given date or from today, scans the stored
 * reports of that year, picks the largest counting number and adds one to it. The text around the
 * digits is carried over from that report, and a year without usable numbers starts at "1".
 */
#include "store/report_numbering.h"

#include <algorithm>
#include <cctype>

#include "store/connection.h"

namespace avans::store {
namespace {

// Compares with the ASCII digits directly: std::isdigit is undefined for negative chars, which
// bytes of Cyrillic text can be.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The year of a report: its date's, or its creation's ("2024-03-05T10:00:00") when the date is
// none.
std::optional<int> year_of(const Json& report_date, const Json& created_at) {
  if (report_date.is_string()) {
    if (const auto date = read_calendar_date_trimmed(report_date.get<std::string>())) {
      return date->year;
    }
  }
  if (created_at.is_string() && created_at.get<std::string>().size() >= 10) {
    if (const auto date = read_calendar_date(created_at.get<std::string>().substr(0, 10))) {
      return date->year;
    }
  }
  return std::nullopt;
}

// Compares two runs of digits as the numbers they write, leading zeros aside.
bool less_number(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
  };
  a = strip(a);
  b = strip(b);
  // Without leading zeros the longer run is the larger number, and runs of equal length compare as
  // text: "9" is below "10". Nothing is converted to an integer, so long runs cannot overflow.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

std::optional<NumberParts> counting_number(std::string_view number, int year) {
  struct Run {
    std::size_t at, length;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < number.size();) {
    if (!is_digit(number[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < number.size() && is_digit(number[i])) ++i;
    runs.push_back({start, i - start});
  }
  if (runs.empty()) return std::nullopt;
  Run run = runs.back();
  // With year 2024, "АО-7/2024" counts by 7 because its last run is the year. A number that is
  // just "2024" has no other run and counts by that.
  if (runs.size() > 1 && number.substr(run.at, run.length) == std::to_string(year)) {
    run = runs[runs.size() - 2];
  }
  return NumberParts{std::string(number.substr(0, run.at)),
                     std::string(number.substr(run.at, run.length)),
                     std::string(number.substr(run.at + run.length))};
}

std::string next_number(const NumberParts& parts) {
  std::string digits = parts.digits;
  int i = static_cast<int>(digits.size()) - 1;
  for (; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      break;
    }
    digits[i] = '0';
  }
  // Reached with i below 0 when all digits were nines: "99" has become "00" and gets a leading 1,
  // giving "100". Otherwise the width stays, as in "009" to "010".
  if (i < 0) digits.insert(digits.begin(), '1');
  return parts.prefix + digits + parts.suffix;
}

std::string db_propose_report_number(const Json& report_date, const CalendarDate& today) {
  int year = today.year;
  if (report_date.is_string()) {
    if (const auto date = read_calendar_date_trimmed(report_date.get<std::string>())) {
      year = date->year;
    }
  }
  std::optional<NumberParts> largest;
  Connection db;
  Statement select(db, "SELECT report_number, report_date, created_at FROM reports");
  while (select.step()) {
    const Json number = select.column(0);
    // An empty year differs from every int, so reports whose year cannot be told are skipped here
    // too.
    if (!number.is_string() || year_of(select.column(1), select.column(2)) != year) continue;
    const auto parts = counting_number(number.get<std::string>(), year);
    if (parts && (!largest || less_number(largest->digits, parts->digits))) largest = parts;
  }
  return largest ? next_number(*largest) : "1";
}

}  // namespace avans::store
