#include "recognition/receipt_normalisation.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/generic_item.h"
#include "recognition/json_values.h"
#include "recognition/unicode_pattern.h"
#include "store/receipt_total.h"

namespace avans::recognition {

std::string inn_digits(const Json& value) {
  // \d in Unicode mode: the decimal digits of every script.
  static const UnicodePattern digits("\\d+");
  const std::string text = text_of(value);
  std::string out;
  std::size_t at = 0;
  while (auto match = digits.find(text, at)) {
    out += match->whole;
    at = static_cast<std::size_t>(match->whole.data() + match->whole.size() - text.data());
  }
  return out;
}

void normalise_receipt(Json& receipt) {
  if (receipt.contains("inn")) receipt["inn"] = inn_digits(receipt["inn"]);
  if (receipt.contains("vat_amount")) {
    Json& vat = receipt["vat_amount"];
    std::optional<double> amount;
    if (vat.is_number()) amount = vat.get<double>();
    if (vat.is_string()) amount = typed_amount(vat.get_ref<const std::string&>());
    vat = amount && std::isfinite(*amount) && *amount >= 0 ? Json(*amount) : Json(nullptr);
  }
  if (!receipt.contains("items") || is_empty_value(receipt["items"])) {
    receipt["items"] = Json::array({generic_item(member_or(receipt, "total_amount", 0))});
  }
}

namespace {

bool blank_text(const Json& value) {
  return is_empty_value(value) || text_of(value).find_first_not_of(" \t\r\n") == std::string::npos;
}

// A total or an item amount that is there: a number, or text that reads as one, other than 0.
bool nonzero_amount(const Json& value) {
  if (value.is_number()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  const std::optional<double> amount = typed_amount(value.get_ref<const std::string&>());
  return amount && *amount != 0;
}

bool says_something(const Json& item) {
  if (!item.is_object()) return !is_empty_value(item);
  if (nonzero_amount(member_or(item, "amount", 0)) || nonzero_amount(member_or(item, "price", 0))) {
    return true;
  }
  static const std::string kGenericName = generic_item(0)["name"].get<std::string>();
  const Json name = member_or(item, "name", nullptr);
  return !blank_text(name) && text_of(name) != kGenericName;
}

}  // namespace

bool says_nothing_of_a_receipt(const Json& receipt) {
  if (nonzero_amount(member_or(receipt, "total_amount", 0))) return false;
  if (!blank_text(member_or(receipt, "receipt_date", nullptr))) return false;
  if (!inn_digits(member_or(receipt, "inn", nullptr)).empty()) return false;
  if (!blank_text(member_or(receipt, "supplier_name", nullptr))) return false;
  const Json items = member_or(receipt, "items", nullptr);
  if (items.is_array()) {
    for (const Json& item : items) {
      if (says_something(item)) return false;
    }
    return true;
  }
  return is_empty_value(items);
}

std::optional<double> typed_amount(std::string_view text) {
  // Spaces part digit groups: the ordinary one, the no-break space and the narrow no-break
  // space (U+00A0, U+202F) that copied amounts carry.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (text.substr(i, 2) == "\xC2\xA0") {
      ++i;
      continue;
    }
    if (text.substr(i, 3) == "\xE2\x80\xAF") {
      i += 2;
      continue;
    }
    plain += text[i];
  }
  // A comma is the decimal sign of Russian amounts; with a point beside it, it is no amount.
  const std::size_t comma = plain.find(',');
  if (comma != std::string::npos) {
    if (plain.find(',', comma + 1) != std::string::npos || plain.find('.') != std::string::npos)
      return std::nullopt;
    plain[comma] = '.';
  }
  return store::parse_decimal(plain);
}

}  // namespace avans::recognition
