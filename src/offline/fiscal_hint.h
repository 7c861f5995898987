// What the fiscal QR code of a receipt tells the offline reading: the receipt's date, its total
// and the fiscal document number. These are exact where the printed text, read by OCR, may be
// misread, so the reading takes them over its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace avans::offline {

struct OfflineFiscalHint {
  std::string receipt_date;            // "ДД.ММ.ГГГГ"; empty when the code gave none
  std::optional<double> total_amount;  // rubles
  std::string receipt_number;          // the fiscal document number; empty when none
};

// The date "ДД.ММ.ГГГГ" of the code's time `t` ("20240305T1430", seconds optional); empty when
// `t` is not of that form or names no real day.
std::string offline_fiscal_date(std::string_view t);

}  // namespace avans::offline
