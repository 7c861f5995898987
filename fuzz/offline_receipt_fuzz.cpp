// The offline reading of a receipt from OCR text (any bytes, broken UTF-8 included), with or
// without what a fiscal code would add. A reading must hold its six keys, text that is UTF-8,
// an ИНН that is empty or passes its check, a date that is empty or a real "ДД.ММ.ГГГГ", a
// finite total (the code's total when it gave one) and items that add up to it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/calendar_date.h"
#include "common/inn.h"
#include "common/json_text.h"
#include "common/utf8.h"
#include "fuzz_check.h"
#include "offline/fiscal_hint.h"
#include "offline/receipt_text.h"

namespace {

bool is_text(const avans::Json& value) {
  return value.is_string() && avans::valid_utf8(value.get_ref<const std::string&>()) ==
                                  value.get_ref<const std::string&>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  avans::offline::OfflineFiscalHint hint;
  const std::uint8_t given = in.ConsumeIntegral<std::uint8_t>();
  if (given & 1) {
    // A code's total: whole kopecks, at most twelve digits of rubles.
    hint.total_amount =
        static_cast<double>(in.ConsumeIntegralInRange<std::int64_t>(0, 99'999'999'999'999)) / 100;
  }
  if (given & 2)
    hint.receipt_date = avans::offline::offline_fiscal_date(in.ConsumeRandomLengthString(15));
  if (given & 4) hint.receipt_number = std::to_string(in.ConsumeIntegral<std::uint32_t>());
  const std::string text = in.ConsumeRemainingBytesAsString();

  const auto reading = avans::offline::read_offline_receipt(text, hint);
  if (!reading) {
    FUZZ_CHECK(!(hint.total_amount && *hint.total_amount > 0));
    return 0;
  }
  const avans::Json& r = *reading;
  FUZZ_CHECK(r.is_object() && r.size() == 7);
  // The VAT is a number when "НДС" lines gave one, else null.
  FUZZ_CHECK(r.contains("vat_amount") &&
             (r["vat_amount"].is_null() || r["vat_amount"].is_number()));
  for (const char* key : {"supplier_name", "inn", "receipt_number", "receipt_date"}) {
    FUZZ_CHECK(r.contains(key) && is_text(r[key]));
  }
  const std::string& inn = r["inn"].get_ref<const std::string&>();
  FUZZ_CHECK(inn.empty() || avans::inn_is_valid(inn));
  const std::string& date = r["receipt_date"].get_ref<const std::string&>();
  FUZZ_CHECK(date.empty() || (date.size() == 10 && avans::read_calendar_date(date)));
  if (!hint.receipt_number.empty()) FUZZ_CHECK(r["receipt_number"] == hint.receipt_number);

  FUZZ_CHECK(r.contains("total_amount") && r["total_amount"].is_number());
  const double total = r["total_amount"].get<double>();
  FUZZ_CHECK(std::isfinite(total));
  if (hint.total_amount && *hint.total_amount > 0)
    FUZZ_CHECK(std::fabs(total - *hint.total_amount) < 0.005);

  FUZZ_CHECK(r.contains("items") && r["items"].is_array() && !r["items"].empty());
  double sum = 0;
  for (const avans::Json& item : r["items"]) {
    FUZZ_CHECK(item.is_object() && is_text(item["name"]) && item["amount"].is_number());
    sum += item["amount"].get<double>();
  }
  FUZZ_CHECK(std::fabs(sum - total) < 0.005);
  FUZZ_CHECK(!avans::to_json_compact(r).empty());
  return 0;
}
