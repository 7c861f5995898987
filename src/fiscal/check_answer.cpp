/*
 * Parses the body of a check service's answer into a code with either a message or a receipt.
 * read_check_answer checks the size, the JSON and the code in that order, then hands the receipt
 * object to receipt_of, which reads each field through a small converter. The converters take a
 * pointer from member, null for an absent key, and return an empty optional for what they do not
 * accept, so one unusable field does not fail the receipt. No state is kept between calls.
 */
#include "fiscal/check_answer.h"

#include <cmath>

#include "common/calendar_date.h"
#include "common/json_parse.h"
#include "common/utf8.h"

namespace avans::fiscal {
namespace {

// Bounds the text before the ellipsis is added, so a cut message can be slightly longer than this.
constexpr std::size_t kMaxMessageBytes = 1000;

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The pointer refers into `map`, so it holds only while that value lives unchanged. A non-object
// gives null just as a missing key does.
const Json* member(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// A text of the answer without the spaces around it, within the size a receipt's field has.
std::optional<std::string> text_of(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  // The limit counts the bytes before trimming, so padding uses it up too.
  if (text.size() > kMaxTextBytes) return std::nullopt;
  return std::string(trimmed(text));
}

// A whole number given as a JSON number (an integral double too), within [0, limit].
std::optional<std::int64_t> whole_number(const Json* value, std::int64_t limit) {
  if (value == nullptr) return std::nullopt;
  // is_number_integer is true for unsigned values as well, so this branch has to come first: a
  // value above INT64_MAX must be compared before it is converted to a signed type.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(limit)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n < 0 || n > limit) return std::nullopt;
    return n;
  }
  if (value->is_number_float()) {
    const double d = value->get<double>();
    // 2^63 is the double nearest INT64_MAX, and no int64: a bound below it keeps the cast sound.
    if (!std::isfinite(d) || d < 0 || d > static_cast<double>(limit) || d >= 9.0e18 ||
        d != std::floor(d))
      return std::nullopt;
    // The cast is exact here: 1234567890.0 passes, while 12.5 was refused by the floor comparison.
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// A quantity may be fractional, such as 0.616; zero, negatives and anything above 1e9 count as not
// given.
std::optional<double> quantity_of(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double q = value->get<double>();
  if (!std::isfinite(q) || q <= 0 || q > 1e9) return std::nullopt;
  return q;
}

// A register number given as digits or as a number.
std::optional<std::string> register_of(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return register_number(trimmed(value->get_ref<const std::string&>()));
  if (const auto n = whole_number(value, INT64_MAX)) return std::to_string(*n);
  return std::nullopt;
}

// Gives -1 unless both characters are digits. The caller must make sure that at + 1 lies inside
// the text.
int two_digits(std::string_view text, std::size_t at) {
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS", a real date and time of day, with the seconds.
std::optional<std::string> date_time_of(const Json* value) {
  const std::optional<std::string> text = text_of(value);
  // These two lengths guarantee that the fixed positions read below exist; position 16 and the
  // seconds are read only at length 19.
  if (!text || (text->size() != 16 && text->size() != 19)) return std::nullopt;
  const std::string& t = *text;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      (t.size() == 19 && t[16] != ':'))
    return std::nullopt;
  const int century = two_digits(t, 0), years = two_digits(t, 2), month = two_digits(t, 5),
            day = two_digits(t, 8), hour = two_digits(t, 11), minute = two_digits(t, 14);
  const int second = t.size() == 19 ? two_digits(t, 17) : 0;
  // The digit checks come first, so is_real_date never sees a year built from -1. The pairs 20 and
  // 24 make 2024.
  if (century < 0 || years < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 ||
      !is_real_date(century * 100 + years, month, day) || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return t.size() == 19 ? t : t + ":00";
}

// The items, or nothing when there is no list, any entry is no map, or there are too many:
// a part of a receipt's lines would not add up to its total.
std::optional<std::vector<OperatorItem>> items_of(const Json* value) {
  if (value == nullptr || !value->is_array() || value->size() > kMaxItems) return std::nullopt;
  std::vector<OperatorItem> items;
  items.reserve(value->size());
  for (const Json& entry : *value) {
    if (!entry.is_object()) return std::nullopt;
    OperatorItem item;
    // Inside an item an unusable field costs only itself: the item stays, with an empty name or an
    // absent number.
    item.name = text_of(member(entry, "name")).value_or("");
    item.quantity = quantity_of(member(entry, "quantity"));
    item.price = whole_number(member(entry, "price"), kMaxKopecks);
    item.amount = whole_number(member(entry, "sum"), kMaxKopecks);
    items.push_back(std::move(item));
  }
  return items;
}

OperatorReceipt receipt_of(const Json& json) {
  OperatorReceipt r;
  r.seller = text_of(member(json, "user"));
  r.inn = text_of(member(json, "userInn"));
  r.date_time = date_time_of(member(json, "dateTime"));
  r.total = whole_number(member(json, "totalSum"), kMaxKopecks);
  r.items = items_of(member(json, "items"));
  r.fn = register_of(member(json, "fiscalDriveNumber"));
  r.fd = register_of(member(json, "fiscalDocumentNumber"));
  r.fp = register_of(member(json, "fiscalSign"));
  // whole_number lets 0 through, so it is excluded here, leaving 1 to 4 or nothing.
  if (const auto op = whole_number(member(json, "operationType"), 4); op && *op >= 1)
    r.operation = static_cast<int>(*op);
  r.address = text_of(member(json, "retailPlaceAddress"));
  return r;
}

// The service's message, cut at a character's end when it runs long.
std::string message_of(const Json* data) {
  if (data == nullptr || !data->is_string()) return {};
  std::string_view text = trimmed(data->get_ref<const std::string&>());
  if (text.size() <= kMaxMessageBytes) return std::string(text);
  std::size_t end = 0;
  // Advances by whole characters and stops before one that would cross the limit, so the cut does
  // not split a UTF-8 sequence.
  while (end < text.size()) {
    const std::size_t length = utf8_sequence_length(text, end);
    if (length == 0 || end + length > kMaxMessageBytes) break;
    end += length;
  }
  return std::string(text.substr(0, end)) + "…";
}

// Leaves `code` at its default of -1, by which callers recognise a body that is no answer.
CheckAnswer none(const char* why) {
  CheckAnswer answer;
  answer.message = why;
  return answer;
}

}  // namespace

std::optional<std::string> register_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 32) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // A text of zeros alone has no first non-zero digit and becomes "0" rather than an empty string.
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

CheckAnswer read_check_answer(std::string_view body) {
  if (body.size() > kMaxAnswerBytes) return none("ответ слишком велик");
  const Json value = parse_json_text(body, kMaxAnswerDepth);
  if (value.is_discarded()) return none("ответ не JSON");
  if (!value.is_object()) return none("ответ не объект JSON");
  const std::optional<std::int64_t> code = whole_number(member(value, "code"), 5);
  if (!code) return none("в ответе нет кода 0–5");
  CheckAnswer answer;
  answer.code = static_cast<int>(*code);
  const Json* data = member(value, "data");
  if (answer.code != 1) {
    answer.message = message_of(data);
    return answer;
  }
  // member gives null when `data` is a plain text, so code 1 with only a message is refused below.
  const Json* json = data == nullptr ? nullptr : member(*data, "json");
  if (json == nullptr || !json->is_object()) return none("в ответе с кодом 1 нет данных чека");
  // items_of would also drop an overlong list, but the receipt would then pass as one without
  // items; this check refuses the whole answer instead.
  if (const Json* items = member(*json, "items");
      items && items->is_array() && items->size() > kMaxItems) {
    return none("в чеке слишком много позиций");
  }
  answer.receipt = receipt_of(*json);
  return answer;
}

}  // namespace avans::fiscal
