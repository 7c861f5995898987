/*
 * Turns a report date into printable pieces through the calendar reader, while the text form only
 * rearranges hyphen-separated pieces and so also accepts strings that are no date.
 */
#include "exports/date_parts.h"

#include <array>
#include <vector>

#include "common/calendar_date.h"
#include "exports/value_text.h"

namespace avans::exports {
namespace {

const std::array<const char*, 12> kMonths = {"января",   "февраля", "марта",  "апреля",
                                             "мая",      "июня",    "июля",   "августа",
                                             "сентября", "октября", "ноября", "декабря"};

}  // namespace

DateParts date_parts(const Json& report_date) {
  if (!report_date.is_string()) return {};
  const auto date = read_calendar_date(report_date.get_ref<const std::string&>());
  if (!date) return {};
  const std::string year = std::to_string(date->year);
  // The reader counts months from 1, so March is index 2, "марта". Year 2024 gives "24"; a year of
  // one or two digits gives empty text.
  return {std::to_string(date->day), kMonths[date->month - 1],
          year.size() > 2 ? year.substr(2) : std::string()};
}

std::string report_date_text(const Json& report_date) {
  if (!report_date.is_string()) return value_text(report_date);
  const std::string& text = report_date.get_ref<const std::string&>();
  // One empty piece to start with keeps back() valid, and makes "--" three empty pieces.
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

}  // namespace avans::exports
