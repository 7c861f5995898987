/*
 * Turns the text of a QR code into checked fiscal data, or into nothing when any part of it is
 * wrong. parse_fiscal_qr first collects views of the six values, then checks and converts them
 * through the helpers, and fills the result only when all have passed. The views point into the
 * caller's text, so the values are copied into strings before it returns. first_fiscal_qr applies
 * this to several texts and stops at the first that passes.
 */
#include "images/fiscal_qr.h"

#include "common/calendar_date.h"

namespace avans::images {
namespace {

// An empty text is refused too, which is how an empty number or an empty ruble part fails.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only and has no guard against overflow; the callers pass at most four.
int number_of(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// YYYYMMDDTHHMM or YYYYMMDDTHHMMSS, a real date and time of day.
std::optional<std::string> time_of(std::string_view t) {
  // The length is tested first, so t[8] exists: 8 + 1 + 4 = 13 characters without seconds, 15 with
  // them.
  if ((t.size() != 13 && t.size() != 15) || t[8] != 'T') return std::nullopt;
  const std::string_view date = t.substr(0, 8), clock = t.substr(9);
  if (!all_digits(date) || !all_digits(clock)) return std::nullopt;
  const int year = number_of(date.substr(0, 4)), month = number_of(date.substr(4, 2)),
            day = number_of(date.substr(6, 2)), hour = number_of(clock.substr(0, 2)),
            minute = number_of(clock.substr(2, 2));
  const int second = clock.size() == 6 ? number_of(clock.substr(4, 2)) : 0;
  if (!is_real_date(year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(19);
  out.append(date.substr(0, 4)).append("-").append(date.substr(4, 2)).append("-");
  out.append(date.substr(6, 2)).append("T").append(clock.substr(0, 2)).append(":");
  out.append(clock.substr(2, 2)).append(":");
  out.append(clock.size() == 6 ? clock.substr(4, 2) : std::string_view("00"));
  return out;
}

// Rubles with up to two decimals after a point: "2000", "2000.5", "2000.00".
std::optional<std::int64_t> kopecks_of(std::string_view s) {
  // With no point, substr takes the whole text as rubles.
  const std::size_t point = s.find('.');
  const std::string_view rubles = s.substr(0, point);
  const std::string_view cents = point == std::string_view::npos ? "" : s.substr(point + 1);
  // Twelve digits keep the total in kopecks below 10^14, far within 64 bits.
  if (!all_digits(rubles) || rubles.size() > 12) return std::nullopt;
  if (point != std::string_view::npos &&
      (cents.empty() || cents.size() > 2 || !all_digits(cents))) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : rubles) value = value * 10 + (c - '0');
  value *= 100;
  // One decimal is tenths: "1.5" gives 100 + 5 * 10 = 150.
  if (!cents.empty()) value += number_of(cents) * (cents.size() == 1 ? 10 : 1);
  return value;
}

// The numbers of the drive, the document and the sign: digits, no longer than any of them is.
bool is_register_number(std::string_view text) { return all_digits(text) && text.size() <= 20; }

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Needs time filled as parse_fiscal_qr fills it; on an empty one substr throws.
// "2024-03-05T14:30:00" gives "05.03.2024".
std::string FiscalData::date() const {
  return time.substr(8, 2) + "." + time.substr(5, 2) + "." + time.substr(0, 4);
}

std::optional<FiscalData> parse_fiscal_qr(std::string_view text) {
  const std::string_view fields = trimmed(text);
  std::optional<std::string_view> t, s, fn, i, fp, n;
  std::size_t at = 0;
  // After the last field at is size + 1, which ends the loop. An empty text makes one pass with an
  // empty field and then fails for its missing keys.
  while (at <= fields.size()) {
    std::size_t end = fields.find('&', at);
    if (end == std::string_view::npos) end = fields.size();
    const std::string_view field = fields.substr(at, end - at);
    at = end + 1;
    if (field.empty()) continue;
    // Splits at the first "=", so a web address before "t=" becomes part of the key, and t is then
    // missing.
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, equals), value = field.substr(equals + 1);
    std::optional<std::string_view>* slot = key == "t"    ? &t
                                            : key == "s"  ? &s
                                            : key == "fn" ? &fn
                                            : key == "i"  ? &i
                                            : key == "fp" ? &fp
                                            : key == "n"  ? &n
                                                          : nullptr;
    // Unknown keys are passed over before the test for repeats, so they may occur twice.
    if (slot == nullptr) continue;
    if (slot->has_value()) return std::nullopt;  // a key twice: which one would be the receipt's?
    *slot = value;
  }
  if (!t || !s || !fn || !i || !fp || !n) return std::nullopt;

  FiscalData data;
  const auto time = time_of(*t);
  const auto kopecks = kopecks_of(*s);
  if (!time || !kopecks || !is_register_number(*fn) || !is_register_number(*i) ||
      !is_register_number(*fp) || n->size() != 1 || (*n)[0] < '1' || (*n)[0] > '4') {
    return std::nullopt;
  }
  data.fn = *fn;
  data.fd = *i;
  data.fp = *fp;
  data.time = *time;
  data.kopecks = *kopecks;
  data.operation = (*n)[0] - '0';
  // The text as given, with the blanks that trimming left out of the fields.
  data.raw = std::string(text);
  return data;
}

std::optional<FiscalData> first_fiscal_qr(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    if (auto data = parse_fiscal_qr(text)) return data;
  }
  return std::nullopt;
}

}  // namespace avans::images
