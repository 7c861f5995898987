/*
 * Turns a fiscal code's time into a day-first date, checking the text's shape before its values.
 */
#include "offline/fiscal_hint.h"

#include <cstdio>

#include "common/calendar_date.h"

namespace avans::offline {

std::string offline_fiscal_date(std::string_view t) {
  // "20240305T1430" has 13 characters; two digits of seconds make 15.
  if (t.size() != 13 && t.size() != 15) return {};
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 8 ? t[i] != 'T' : (t[i] < '0' || t[i] > '9')) return {};
  }
  // Relies on the loop above: subtracting '0' gives a digit's value only for '0' to '9'.
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (t[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  if (!is_real_date(year, month, day) || number(9, 2) > 23 || number(11, 2) > 59) {
    return {};
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
  return text;
}

}  // namespace avans::offline
