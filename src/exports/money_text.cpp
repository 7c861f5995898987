#include "exports/money_text.h"

#include <cstdint>
#include <cstdlib>

#include "exports/amount_in_words.h"

namespace avans::exports {

double kopeck_amount(double amount) {
  const RublesKopecks parts = split_amount(amount);
  return static_cast<double>(parts.rubles) + static_cast<double>(parts.kopecks) / 100.0;
}

std::string russian_money_text(double amount) {
  const RublesKopecks parts = split_amount(amount);
  const bool negative = parts.rubles < 0 || parts.kopecks < 0;
  const std::string digits = std::to_string(std::llabs(parts.rubles));
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  const std::int64_t kopecks = std::llabs(parts.kopecks);
  return (negative ? "-" : "") + grouped + "," + (kopecks < 10 ? "0" : "") +
         std::to_string(kopecks);
}

}  // namespace avans::exports
