// Reading a receipt from its OCR text, without any model: the seller (the line with its legal
// form, ООО, АО, ПАО, ИП, ГБУ, АНО and the like), the seller's ИНН (a number after "ИНН" whose
// check digits are right), the date, the receipt number, the total (the line with "ИТОГ",
// "ИТОГО" or "К ОПЛАТЕ"), the VAT of its "НДС" lines, and the item lines where each shows
// name, quantity, price and sum that agree.
//
// The reading has the keys and value forms that the receipt prompt asks a model for, so the
// intake treats it as it treats a model's answer. What the text does not show clearly is left
// empty rather than guessed: a misread ИНН fails its check digits and is dropped; a total is
// taken from the text only when another line agrees with it; items are given only when they
// add up to the total (a discount line among them when it is what makes them agree); otherwise
// one item "Товары/услуги" carries the total, so a report's lines always add up.
#pragma once

#include <optional>
#include <string_view>

#include "common/json_text.h"
#include "offline/fiscal_hint.h"

namespace avans::offline {

// {supplier_name, inn, receipt_number, receipt_date, total_amount, vat_amount (a number or
// null), items}, with what `hint` gives taking the place of the text's date, total and number.
// Nothing when neither the text nor the hint gives a total, or when without the hint the text
// shows no sign of a receipt (an ИНН, ФН/ФД/ФП, "Кассовый чек", a legal form, "Счёт"): then
// the picture is taken to hold no receipt.
std::optional<Json> read_offline_receipt(std::string_view ocr_text,
                                         const OfflineFiscalHint& hint = {});

}  // namespace avans::offline
