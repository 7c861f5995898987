/*
 * Turns a report date into form text along two separate routes. date_parts goes through
 * parse_date, which offers the text to the formats in turn; match walks format and text together
 * by recursion, and the calendar check follows a whole match. report_date_text validates nothing
 * and just reorders the pieces between hyphens.
 */
#include "export/date_parts.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "export/value_text.h"

namespace avans {
namespace {

const std::array<const char*, 12> kMonths = {"января",   "февраля", "марта",  "апреля",
                                             "мая",      "июня",    "июля",   "августа",
                                             "сентября", "октября", "ноября", "декабря"};

// A two-digit-year format cannot take a four-digit year: "05.03.2024" against %d.%m.%y leaves "24"
// over, and match refuses leftover text.
const std::array<const char*, 7> kFormats = {"%d.%m.%Y", "%d/%m/%Y", "%Y-%m-%d", "%d-%m-%Y",
                                             "%d.%m.%y", "%d/%m/%y", "%d-%m-%y"};

struct Date {
  int year = 0, month = 0, day = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Expects digits alone, which match checks first; with at most four of them the int cannot
// overflow.
int digits_value(std::string_view text) {
  int v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; match guarantees that through its limit.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Matches `format` against the rest of `text` from `pos`, trying two digits before one for
// the day and the month, as a backtracking pattern would.
bool match(std::string_view format, std::string_view text, Date date, Date& out) {
  if (format.empty()) {
    if (!text.empty()) return false;
    out = date;
    return true;
  }
  if (format[0] != '%') {
    return !text.empty() && text[0] == format[0] &&
           match(format.substr(1), text.substr(1), date, out);
  }
  const char directive = format[1];
  const std::string_view rest = format.substr(2);
  if (directive == 'Y' || directive == 'y') {
    const size_t width = directive == 'Y' ? 4 : 2;
    if (text.size() < width) return false;
    for (size_t i = 0; i < width; ++i) {
      if (!is_digit(text[i])) return false;
    }
    int year = digits_value(text.substr(0, width));
    if (directive == 'y') year += year <= 68 ? 2000 : 1900;
    // Refuses "0000" under %Y; %y yields 1969 to 2068 and never gets here with less.
    if (year < 1) return false;
    date.year = year;
    return match(rest, text.substr(width), date, out);
  }
  const int limit = directive == 'd' ? 31 : 12;
  // In "5.3.2024" the second character is no digit, so width 2 is skipped and width 1 reads 5.
  for (size_t width : {size_t{2}, size_t{1}}) {
    if (text.size() < width || !is_digit(text[0]) || (width == 2 && !is_digit(text[1]))) continue;
    const int v = digits_value(text.substr(0, width));
    if (v < 1 || v > limit) continue;
    // Works on a copy, so a failed two-digit attempt leaves nothing behind for the one-digit one.
    Date next = date;
    (directive == 'd' ? next.day : next.month) = v;
    if (match(rest, text.substr(width), next, out)) return true;
  }
  return false;
}

std::optional<Date> parse_date(std::string_view text) {
  for (const char* format : kFormats) {
    Date date;
    // match limits the day to 31 whatever the month, so "31.02.2024" gets this far and fails
    // against 29.
    if (match(format, text, {}, date) && date.day <= days_in_month(date.year, date.month)) {
      return date;
    }
  }
  return std::nullopt;
}

}  // namespace

DateParts date_parts(const Json& report_date) {
  if (!report_date.is_string()) return {};
  const auto date = parse_date(report_date.get<std::string>());
  if (!date) return {};
  const std::string year = std::to_string(date->year);
  // The length test keeps substr(2) from throwing on a one-digit year.
  return {std::to_string(date->day), kMonths[date->month - 1],
          year.size() > 2 ? year.substr(2) : std::string()};
}

std::string report_date_text(const Json& report_date) {
  if (!report_date.is_string()) return value_text(report_date);
  const std::string& text = report_date.get_ref<const std::string&>();
  // Starts with one piece for the text before the first hyphen, so two hyphens always give three
  // pieces, empty ones included.
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '-') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  if (pieces.size() != 3) return text;
  return pieces[2] + "." + pieces[1] + "." + pieces[0];
}

}  // namespace avans
