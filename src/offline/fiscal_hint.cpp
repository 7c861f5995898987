#include "offline/fiscal_hint.h"

#include <cstdio>

namespace avans {

std::string offline_fiscal_date(std::string_view t) {
  if (t.size() != 13 && t.size() != 15) return {};
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 8 ? t[i] != 'T' : (t[i] < '0' || t[i] > '9')) return {};
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (t[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > (month == 2 && !leap ? 28 : kDays[month - 1]) || number(9, 2) > 23 ||
      number(11, 2) > 59) {
    return {};
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
  return text;
}

}  // namespace avans
