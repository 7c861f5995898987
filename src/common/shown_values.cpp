/*
 * Writes dates and sums as text for the user, formatting the numbers with snprintf first and then,
 * for sums, regrouping the digits.
 */
#include "common/shown_values.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "common/calendar_date.h"

namespace avans {

std::string shown_date(std::string_view text) {
  const std::optional<CalendarDate> date = read_calendar_date_trimmed(text);
  if (!date) return std::string(text);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", date->day, date->month, date->year);
  return buffer;
}

std::string shown_rubles(double rubles) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(rubles));
  const std::string plain = buffer;
  const std::size_t point = plain.find('.');
  // The sign is chosen from the rounded text, so -0.001 gives "0,00" without a minus.
  std::string out = rubles < 0 && plain != "0.00" ? "-" : "";
  for (std::size_t i = 0; i < point; ++i) {
    // Counts the digits left before the point: 12345678 is parted at i = 2 and i = 5.
    if (i > 0 && (point - i) % 3 == 0) out += "\u00A0";
    out += plain[i];
  }
  out += ',';
  out += plain.substr(point + 1);
  return out;
}

}  // namespace avans
