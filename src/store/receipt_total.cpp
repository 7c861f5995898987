#include "store/receipt_total.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace avans::store {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Length of the run of digits at `pos`.
std::size_t digits_at(std::string_view s, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < s.size() && is_digit(s[pos + n])) ++n;
  return n;
}

// True when `s` is exactly the decimal form; from_chars alone would also take "inf", "nan"
// and hexadecimal-looking prefixes, which are not amounts.
bool is_decimal_form(std::string_view s) {
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  const std::size_t whole = digits_at(s, pos);
  pos += whole;
  std::size_t fraction = 0;
  if (pos < s.size() && s[pos] == '.') {
    fraction = digits_at(s, pos + 1);
    pos += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    const std::size_t exponent = digits_at(s, pos);
    if (exponent == 0) return false;
    pos += exponent;
  }
  return pos == s.size();
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view s = trim(text);
  if (!is_decimal_form(s)) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool beyond_amount_limit(const Json& amount) {
  if (amount.is_number()) return !(std::fabs(amount.get<double>()) <= kAmountLimit);
  if (!amount.is_string()) return false;
  const std::string_view s = trim(amount.get_ref<const std::string&>());
  if (!is_decimal_form(s)) return false;
  // strtod rather than from_chars: it tells a text too large for a double (infinity) from one
  // too small (zero), where from_chars reports both as out of range. The program never
  // changes LC_NUMERIC, so the point is always '.'.
  const std::string text(s);
  return !(std::fabs(std::strtod(text.c_str(), nullptr)) <= kAmountLimit);
}

double counted_total(const Json& stored_total) {
  if (stored_total.is_number()) {
    // The engine keeps text such as "1e999" as infinity. Infinity is no amount, and it would
    // leave the running total infinite and then null (infinity minus infinity) for good.
    const double value = stored_total.get<double>();
    return std::isfinite(value) ? value : 0.0;
  }
  if (stored_total.is_string()) {
    return parse_decimal(stored_total.get_ref<const std::string&>()).value_or(0.0);
  }
  return 0.0;
}

}  // namespace avans::store
