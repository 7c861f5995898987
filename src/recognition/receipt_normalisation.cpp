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
