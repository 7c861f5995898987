#include "editing/receipt_edit.h"

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "images/picture_format.h"
#include "recognition/base64_decode.h"
#include "recognition/image_file.h"
#include "recognition/json_values.h"
#include "recognition/receipt_normalisation.h"
#include "store/connection.h"
#include "store/form_columns.h"
#include "store/reports.h"

namespace avans::editing {
namespace {

constexpr std::array<std::string_view, 11> kReceiptKeys = {
    "receipt_date",  "receipt_number",  "supplier_name",   "inn",        "total_amount", "items",
    "debit_account", "document_number", "accepted_amount", "vat_amount", "document_kind"};

// The optional amounts of a receipt, with the words a message names them by: blank or null
// stores null (for the accepted sum: as reported), anything else is read as the total is.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kOptionalAmounts = {{
    {"accepted_amount", "Принятая к учёту сумма"},
    {"vat_amount", "Сумма НДС"},
}};

// The item fields that hold amounts, with the words a message names them by.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kItemAmounts = {{
    {"quantity", "Количество"},
    {"price", "Цена"},
    {"amount", "Сумма"},
}};

bool blank(const Json& value) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  return value.get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos;
}

// A finite number as itself, a typed amount as its number; nothing for anything else.
std::optional<double> amount_of(const Json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  }
  if (value.is_string()) return recognition::typed_amount(value.get_ref<const std::string&>());
  return std::nullopt;
}

Json receipt_total(const Json& value) {
  if (blank(value)) throw std::runtime_error("Укажите сумму чека");
  if (const std::optional<double> amount = amount_of(value)) return *amount;
  throw std::runtime_error("Сумма чека должна быть числом, а не «" + recognition::text_of(value) +
                           "»");
}

Json optional_amount(const Json& value, std::string_view words) {
  if (blank(value)) return nullptr;
  if (const std::optional<double> amount = amount_of(value)) return *amount;
  throw std::runtime_error(std::string(words) + " должна быть числом, а не «" +
                           recognition::text_of(value) + "»");
}

// The kind of document as typed, its blanks around it dropped; a kind left empty is the
// receipt's usual one, so that the form's line never starts with nothing before "№".
Json document_kind(const Json& value) {
  if (blank(value)) return store::schema::kDefaultDocumentKind;
  if (!value.is_string()) throw std::runtime_error("Вид документа должен быть текстом");
  const std::string& text = value.get_ref<const std::string&>();
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The items as the user typed them: a list of maps whose amounts are read as numbers (a blank
// amount is kept as null; the exports read a missing one as nothing).
Json typed_items(const Json& items) {
  if (!items.is_array()) throw std::runtime_error("Позиции чека должны быть списком");
  Json out = Json::array();
  std::size_t row = 0;
  for (const Json& item : items) {
    ++row;
    if (!item.is_object()) {
      throw std::runtime_error("Позиция " + std::to_string(row) + " чека должна быть объектом");
    }
    Json typed = item;
    for (const auto& [key, words] : kItemAmounts) {
      const auto it = typed.find(std::string(key));
      if (it == typed.end()) continue;
      if (blank(*it)) {
        *it = nullptr;
      } else if (const std::optional<double> amount = amount_of(*it)) {
        *it = *amount;
      } else {
        throw std::runtime_error("Позиция " + std::to_string(row) + ": «" + std::string(words) +
                                 "» должна быть числом, а не «" + recognition::text_of(*it) + "»");
      }
    }
    out.push_back(std::move(typed));
  }
  return out;
}

// The receipt fields of `data`, made uniform. `stored_total`, when given, is the total that a
// generic item takes when the items are emptied and the total is not among the fields.
Json typed_fields(const Json& data, const Json* stored_total) {
  store::require_map(data, "Данные чека");
  Json fields = Json::object();
  for (std::string_view key : kReceiptKeys) {
    const auto it = data.find(std::string(key));
    if (it != data.end()) fields[std::string(key)] = *it;
  }
  if (fields.contains("total_amount"))
    fields["total_amount"] = receipt_total(fields["total_amount"]);
  if (fields.contains("items")) fields["items"] = typed_items(fields["items"]);
  for (const auto& [key, words] : kOptionalAmounts) {
    const auto it = fields.find(std::string(key));
    if (it != fields.end()) *it = optional_amount(*it, words);
  }
  if (fields.contains("document_kind")) {
    fields["document_kind"] = document_kind(fields["document_kind"]);
  }
  if (fields.contains("inn") || (fields.contains("items") && fields["items"].empty())) {
    // The model's rule, on the fields with the total they stand beside.
    Json receipt = fields;
    if (!receipt.contains("total_amount") && stored_total) receipt["total_amount"] = *stored_total;
    recognition::normalise_receipt(receipt);
    if (fields.contains("inn")) fields["inn"] = receipt["inn"];
    if (fields.contains("items")) fields["items"] = receipt["items"];
  }
  return fields;
}

const std::string& text_member(const Json& data, const char* key, const char* what) {
  static const std::string kNone;
  const auto it = data.find(key);
  if (it == data.end() || it->is_null()) return kNone;
  if (!it->is_string()) throw std::runtime_error(std::string(what) + " должно быть текстом");
  return it->get_ref<const std::string&>();
}

// The photo attached to a receipt typed by hand, typed by its file name as the intake types an
// upload; no bytes when none is attached.
store::ReceiptPhoto attached_photo(const Json& data) {
  store::ReceiptPhoto photo;
  photo.bytes =
      recognition::base64_decode_lenient(text_member(data, "image_base64", "Содержимое файла"));
  // An office document or a web page is no photo of the receipt, whatever its name.
  if (images::sniff_document_format(photo.bytes) != images::DocumentFormat::none) {
    throw std::runtime_error("Это не фото и не PDF: файл «" +
                             text_member(data, "file_name", "Имя файла") + "» не прикреплён");
  }
  photo.mime_type = recognition::mime_type_for(
      recognition::file_extension(text_member(data, "file_name", "Имя файла")));
  return photo;
}

}  // namespace

Json update_receipt(const RecordId& receipt_id, const Json& data) {
  // The stored total is needed only when the items are emptied without a new total.
  Json stored_total = nullptr;
  if (data.is_object() && !data.contains("total_amount") && data.contains("items") &&
      data["items"].is_array() && data["items"].empty()) {
    const Json stored = store::db_get_receipt(receipt_id);
    if (stored.is_null()) throw std::runtime_error("Чек не найден");
    stored_total = stored["total_amount"];
  }
  Json receipt = store::db_update_receipt(receipt_id, typed_fields(data, &stored_total));
  if (receipt.is_null()) throw std::runtime_error("Чек не найден");
  return receipt;
}

Json add_manual_receipt(const RecordId& report_id, const Json& data) {
  Json receipt = typed_fields(data, nullptr);
  recognition::normalise_receipt(receipt);
  const store::ReceiptPhoto photo = attached_photo(data);
  const std::string id = store::db_add_typed_receipt(report_id, receipt, photo);
  return store::db_get_receipt(RecordId(id));
}

}  // namespace avans::editing
