// The fiscal data that a Russian cash receipt carries in its QR code, for instance
// "t=20240305T1430&s=2000.00&fn=9960440300000000&i=12345&fp=1234567890&n=1": the time, the
// total, the fiscal drive, the document's number, the fiscal sign and the kind of operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace avans::images {

struct FiscalData {
  std::string fn;            // the fiscal drive's number
  std::string fd;            // the fiscal document's number (the key i)
  std::string fp;            // the fiscal sign
  std::string time;          // "YYYY-MM-DDTHH:MM:SS", the receipt's local time
  std::int64_t kopecks = 0;  // the total (the key s)
  int operation = 0;         // 1 sale, 2 return of a sale, 3 purchase, 4 return of a purchase
  std::string raw;           // the QR's text as read

  // The total in rubles, as the program holds money.
  double sum() const { return static_cast<double>(kopecks) / 100; }
  // The date as receipts hold it: "ДД.ММ.ГГГГ".
  std::string date() const;
};

// The fiscal data of a QR text: the keys t, s, fn, i, fp and n each once, in any order (other
// keys are passed over); t as YYYYMMDDTHHMM or YYYYMMDDTHHMMSS, s in rubles with a point.
// Nothing for any other text.
std::optional<FiscalData> parse_fiscal_qr(std::string_view text);

// The first of `texts` that is fiscal data.
std::optional<FiscalData> first_fiscal_qr(const std::vector<std::string>& texts);

}  // namespace avans::images
