/*
 * Turns a JSON value into a double, or throws with the caller's label and the value in the
 * message. Numbers pass straight through; text is trimmed, checked against a strict decimal
 * grammar by is_decimal and only then converted by parse_decimal. Both a wrong type and unreadable
 * text end in the same final throw.
 */
#include "exports/amount_value.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace avans::exports {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is [+-]digits[.digits][e[+-]digits] with a digit on at least one side of the
// point; no "inf", "nan", hexadecimal or comma.
bool is_decimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // The count covers both sides of the point, so "7." and ".25" pass while "." and "-" do not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Leftover characters mean refusal: "150,75" stops at the comma, "1.2.3" at the second point.
  return i == text.size();
}

std::optional<double> parse_decimal(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  // Checked first because from_chars itself accepts "inf" and "nan"; it also guarantees that the
  // text is not empty for front() below.
  if (!is_decimal(text)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Well-formed text can still be out of range, as "1e999" is.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

double amount_value(const Json& value, const std::string& what) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (auto parsed = parse_decimal(value.get_ref<const std::string&>())) return *parsed;
  }
  throw std::runtime_error(what + " не является числом: " + to_json_line(value));
}

}  // namespace avans::exports
