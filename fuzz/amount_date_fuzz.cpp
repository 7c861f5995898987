// The readers of amounts and dates in records and typed text:
//  - amount_value takes a text only when it is a finite decimal number, the value strtod reads;
//  - typed_amount gives only finite values, and a text without spaces or commas that it reads
//    is the amount amount_value reads too;
//  - the export's date_parts gives the parts of the day read_calendar_date reads, and nothing
//    when it reads none; the trimmed reading is the strict one on a text without blanks around
//    it, and blanks added around a text do not change it.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/calendar_date.h"
#include "exports/amount_value.h"
#include "exports/date_parts.h"
#include "fuzz_check.h"
#include "offline/fiscal_hint.h"
#include "recognition/receipt_normalisation.h"

namespace {

constexpr std::array<const char*, 12> kMonths = {"января",   "февраля", "марта",  "апреля",
                                                 "мая",      "июня",    "июля",   "августа",
                                                 "сентября", "октября", "ноября", "декабря"};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::optional<double> amount;
  try {
    amount = avans::exports::amount_value(avans::Json(text), "сумма");
  } catch (const std::runtime_error&) {
  }
  if (amount) {
    FUZZ_CHECK(std::isfinite(*amount));
    FUZZ_CHECK(*amount == std::strtod(text.c_str(), nullptr));
  }
  const std::optional<double> typed = avans::recognition::typed_amount(text);
  if (typed) {
    FUZZ_CHECK(std::isfinite(*typed));
    // The two trim different blanks and typed text takes spaces and a comma; on the
    // characters of a decimal number alone, they are one rule.
    if (text.find_first_not_of("0123456789.eE+-") == std::string::npos) {
      FUZZ_CHECK(amount && *amount == *typed);
    }
  }

  const avans::exports::DateParts parts = avans::exports::date_parts(avans::Json(text));
  const std::optional<avans::CalendarDate> date = avans::read_calendar_date(text);
  FUZZ_CHECK(parts.empty() == !date);
  if (date) {
    FUZZ_CHECK(avans::is_real_date(date->year, date->month, date->day));
    const std::string year = std::to_string(date->year);
    FUZZ_CHECK(parts.day == std::to_string(date->day));
    FUZZ_CHECK(parts.month == kMonths[date->month - 1]);
    FUZZ_CHECK(parts.year_short == (year.size() > 2 ? year.substr(2) : std::string()));
  }
  const std::optional<avans::CalendarDate> trimmed = avans::read_calendar_date_trimmed(text);
  if (!text.empty() && !blank(text.front()) && !blank(text.back())) FUZZ_CHECK(trimmed == date);
  FUZZ_CHECK(avans::read_calendar_date_trimmed(" \t" + text + "\r\n") == trimmed);
  (void)avans::exports::report_date_text(avans::Json(text));
  const std::string fiscal = avans::offline::offline_fiscal_date(text);
  if (!fiscal.empty()) FUZZ_CHECK(avans::read_calendar_date(fiscal));
  return 0;
}
