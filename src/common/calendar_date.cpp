/*
 * Cuts a text at its two separators, reads the pieces as digits and returns a date only if that
 * day exists. The first separator found must be the second one too; the length of the first piece
 * then tells a leading year from a leading day. A failed step gives an empty optional, which
 * passes through to the caller.
 */
#include "common/calendar_date.h"

#include <chrono>
#include <ctime>

namespace avans {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of a run of `min` to `max` digits that is the whole of `s`.
std::optional<int> number(std::string_view s, std::size_t min, std::size_t max) {
  // The cap on length also keeps v from overflowing: callers here allow four digits at most.
  if (s.size() < min || s.size() > max) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<CalendarDate> existing(int year, std::optional<int> month, std::optional<int> day) {
  if (!month || !day || !is_real_date(year, *month, *day)) return std::nullopt;
  return CalendarDate{year, *month, *day};
}

}  // namespace

bool is_real_date(int year, int month, int day) {
  // The range checks come first: std::chrono's fields hold only small unsigned values.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Day 31 passes the range checks in every month, so ok() settles month lengths and leap years:
  // 2023-2-29 is refused here.
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  return date.ok();
}

std::optional<CalendarDate> read_calendar_date(std::string_view text) {
  const std::size_t first = text.find_first_of("./-");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  const std::size_t second = text.find(separator, first + 1);
  // A third separator is refused, as is a mixed pair: "05.03/2024" has no second dot.
  if (second == std::string_view::npos ||
      text.find(separator, second + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view a = text.substr(0, first);
  const std::string_view b = text.substr(first + 1, second - first - 1);
  const std::string_view c = text.substr(second + 1);
  // Only dashes allow a leading year. "2024.03.05" goes on to the day-first reading, where "2024"
  // is too long for a day.
  if (separator == '-' && a.size() == 4) {  // YYYY-M-D
    const std::optional<int> year = number(a, 4, 4);
    return year ? existing(*year, number(b, 1, 2), number(c, 1, 2)) : std::nullopt;
  }
  std::optional<int> year = number(c, 4, 4);
  // Two digits are tried only after four fail; "202" fits neither and leaves the year empty.
  if (!year && (year = number(c, 2, 2))) *year += *year <= 68 ? 2000 : 1900;
  return year ? existing(*year, number(b, 1, 2), number(a, 1, 2)) : std::nullopt;
}

std::optional<CalendarDate> read_calendar_date_trimmed(std::string_view text) {
  return read_calendar_date(trimmed(text));
}

CalendarDate local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace avans
