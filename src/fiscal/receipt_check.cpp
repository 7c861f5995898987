/*
 * Checks a stored receipt against the service and writes the outcome back to the store.
 * check_receipt loads the QR record, sends its known fields through ask_service and compares the
 * register numbers in the answer with the QR code's. On a match it applies the operator's data
 * through editing::update_receipt and only then records the verification; a mismatch or an unknown
 * receipt is recorded without a correction. Outcomes that settle nothing return early and record
 * nothing.
 */
#include "fiscal/receipt_check.h"

#include <stdexcept>

#include "editing/receipt_edit.h"
#include "store/fiscal_verification.h"
#include "store/receipt_fiscal.h"
#include "store/reports.h"

namespace avans::fiscal {
namespace {

constexpr const char* kNotConfigured =
    "Проверка в ФНС не настроена: укажите адрес сервиса проверки чеков и токен в настройках";

// Builds a result without the reloaded receipt, for the paths that leave before the end of
// check_receipt.
ReceiptCheck failure(const char* status, std::string error) {
  ReceiptCheck check;
  check.status = status;
  check.error = std::move(error);
  return check;
}

// Null becomes empty text rather than "null", so a missing QR field is shown as "" and
// register_number gives nothing for it.
std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// The try-later answers, each with the words the program says when the service says none.
ReceiptCheck try_later(int code, const std::string& message) {
  static const struct {
    const char* reason;
    const char* words;
  } kinds[] = {
      {"not_yet_received", "Данные чека еще не поступили в ФНС: проверьте чек позже"},
      {"too_many_requests", "Слишком много запросов к сервису проверки чеков: проверьте чек позже"},
      {"wait", "Сервис проверки чеков просит подождать перед следующим запросом"},
  };
  // Codes 2, 3 and 4 pick entries 0, 1 and 2, so the order of the table matters and the caller
  // passes only these three.
  const auto& kind = kinds[code - 2];
  ReceiptCheck check = failure("try_later", message.empty() ? kind.words : message);
  check.reason = kind.reason;
  return check;
}

// The operator's fiscal drive, document and sign against the QR code's.
Json differences_of(const OperatorReceipt& found, const Json& qr) {
  Json out = Json::array();
  const struct {
    const char* field;
    const char* column;
    const std::optional<std::string>& service;
  } fields[] = {{"fn", "fn", found.fn}, {"fd", "fd", found.fd}, {"fp", "fp", found.fp}};
  for (const auto& f : fields) {
    const std::string stored = text_of(qr[f.column]);
    // The stored text is brought to the form the service's number already has, so "0012" matches
    // "12".
    const std::optional<std::string> ours = register_number(stored);
    // Both sides must have a number to be equal. One that the service left out or the QR code
    // lacks is reported as a difference, so an empty result means that all three matched.
    if (ours && f.service && *ours == *f.service) continue;
    out.push_back({{"field", f.field},
                   {"qr", stored},
                   {"service", f.service ? Json(*f.service) : Json(nullptr)}});
  }
  return out;
}

double rubles(std::int64_t kopecks) { return static_cast<double>(kopecks) / 100; }

// The correction the operator's data makes: only the fields it gave. No text of it may carry
// the token, whatever the service put there.
Json correction_of(const OperatorReceipt& found, std::string_view token) {
  Json fields = Json::object();
  // Blank text is left out like a missing field, so the correction never carries an empty supplier
  // or INN.
  if (found.seller && !found.seller->empty())
    fields["supplier_name"] = without_secret(*found.seller, token);
  if (found.inn && !found.inn->empty()) fields["inn"] = without_secret(*found.inn, token);
  if (found.date_time) {
    // date_time_of guarantees the layout, so the positions are fixed: "2024-09-17T18:01:00" gives
    // "17.09.2024".
    const std::string& t = *found.date_time;
    fields["receipt_date"] = t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4);
  }
  if (found.total) fields["total_amount"] = rubles(*found.total);
  // An empty list is left out, so the correction never asks to replace the items with none.
  if (found.items && !found.items->empty()) {
    Json items = Json::array();
    for (const OperatorItem& item : *found.items) {
      Json line = Json::object();
      line["name"] = without_secret(item.name, token);
      if (item.quantity) line["quantity"] = *item.quantity;
      if (item.price) line["price"] = rubles(*item.price);
      if (item.amount) line["amount"] = rubles(*item.amount);
      items.push_back(std::move(line));
    }
    fields["items"] = std::move(items);
  }
  return fields;
}

// What the record keeps of a verification: the receipt as the operator gave it, in short.
Json verified_what(const Json& correction, const OperatorReceipt& found) {
  Json what = Json::object();
  // Copying from the correction means the token is already cut out of these texts. For a return
  // they are kept here although the correction itself was not applied.
  for (const char* key : {"supplier_name", "inn", "receipt_date", "total_amount"}) {
    if (const auto it = correction.find(key); it != correction.end()) what[key] = *it;
  }
  what["items_count"] = found.items ? found.items->size() : 0;
  return what;
}

}  // namespace

// Splits the text at '&', trims the pieces and joins those with a known key in their old order:
// "t=1& x=2 &fn=3" gives "t=1&fn=3".
std::string qr_fields(std::string_view qr_text) {
  std::string out;
  std::size_t at = 0;
  // With `<=` a trailing '&' yields one more, empty piece, which is skipped. The last piece ends
  // at size(), so `at` becomes size() + 1 and the loop stops.
  while (at <= qr_text.size()) {
    std::size_t end = qr_text.find('&', at);
    if (end == std::string_view::npos) end = qr_text.size();
    std::string_view field = qr_text.substr(at, end - at);
    at = end + 1;
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                              field.front() == '\r' || field.front() == '\n'))
      field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t' || field.back() == '\r' ||
                              field.back() == '\n'))
      field.remove_suffix(1);
    // Without '=' the key is the whole piece, and the equal sizes on the next line drop it. "fn="
    // has a shorter key and is kept with its empty value.
    const std::string_view key = field.substr(0, field.find('='));
    if (key.size() == field.size()) continue;
    if (key == "t" || key == "s" || key == "fn" || key == "i" || key == "fp" || key == "n") {
      if (!out.empty()) out += '&';
      out += field;
    }
  }
  return out;
}

ReceiptCheck check_receipt(const RecordId& receipt_id, const ServiceAccess& access,
                           recognition::HttpClient& http, const ServiceLimits& limits) {
  // An unknown id is told by an exception, not by a status, so callers have to handle both.
  if (store::db_get_receipt(receipt_id).is_null()) throw std::runtime_error("Чек не найден");
  if (access.url.empty() || access.token.empty()) return failure("not_configured", kNotConfigured);
  const Json qr = store::db_get_receipt_fiscal(receipt_id);
  if (qr.is_null()) return failure("no_qr", "На чеке нет QR-кода");

  const ServiceReply reply = ask_service(access, qr_fields(text_of(qr["raw_text"])), http, limits);
  if (!reply.answer) return failure("failed", reply.error);
  const CheckAnswer& answer = *reply.answer;
  ReceiptCheck check;
  switch (answer.code) {
    case 0:
      check.status = "not_found";
      store::db_record_fiscal_check(receipt_id, {"not_found", 0, Json::object()});
      break;
    case 2:
    case 3:
    case 4:
      return try_later(answer.code, answer.message);
    case 5:
      return failure("failed", answer.message.empty()
                                   ? "Сервис проверки чеков не смог проверить чек"
                                   : answer.message);
    // Reached for code 1 alone: ask_service passes on only codes 0 to 5, and read_check_answer
    // sets the receipt whenever the code is 1, so the dereference below holds.
    default: {
      const OperatorReceipt& found = *answer.receipt;
      // The comparison comes before any edit, so that data of a different receipt is not written
      // over this one.
      check.differences = differences_of(found, qr);
      if (!check.differences.empty()) {
        check.status = "mismatch";
        store::db_record_fiscal_check(
            receipt_id,
            {"mismatch", found.operation.value_or(0), {{"differences", check.differences}}});
        break;
      }
      // The operator's value wins over the QR record's; 0 means that neither gave one.
      const int operation = found.operation.value_or(
          qr["operation"].is_number_integer() ? qr["operation"].get<int>() : 0);
      const Json correction = correction_of(found, access.token);
      check.status = "verified";
      check.is_return = operation == 2;
      // A return of a sale is no expense: its data stays as read, and it is accepted for the
      // books at nothing (through the correction, so its history says so), so neither the
      // approved sum nor the bookkeeping entry counts it.
      try {
        // If the edit throws, the check ends as failed before the record below is made, so a
        // receipt is not marked verified with data that was not written.
        editing::update_receipt(receipt_id,
                                check.is_return ? Json{{"accepted_amount", 0}} : correction);
      } catch (const std::exception& e) {
        return failure("failed", e.what());
      }
      store::db_record_fiscal_check(receipt_id,
                                    {"verified", operation, verified_what(correction, found)});
    }
  }
  // Read again after the edit, so the caller gets the corrected values and not those loaded before
  // the request.
  check.receipt = store::db_get_receipt(receipt_id);
  return check;
}

}  // namespace avans::fiscal
