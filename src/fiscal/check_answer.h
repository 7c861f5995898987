// The answer of a public receipt-check service, read as outside input: JSON
// {"code": 1, "first": 0|1, "data": {"json": {...}}}, code 1 the receipt as the fiscal data
// operator holds it, 0 a receipt the operator does not know or that is not valid, 2 data that
// has not yet reached the operator, 3 too many requests, 4 wait before asking again, 5 any
// other failure; for every code but 1 `data` is the service's message.
// Nothing in the answer is trusted: a body beyond kMaxAnswerBytes, nested deeper than
// kMaxAnswerDepth, not JSON or not UTF-8, or with a code outside 0 to 5 is no answer of the
// protocol; each field of the receipt is optional and is taken only when it has its type and
// stays within its size (texts up to kMaxTextBytes, numbers as whole kopecks within
// kMaxKopecks), and a receipt of more than kMaxItems items is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace avans::fiscal {

inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxAnswerDepth = 16;
inline constexpr std::size_t kMaxTextBytes = 1024;
inline constexpr std::size_t kMaxItems = 2000;
inline constexpr std::int64_t kMaxKopecks = 100'000'000'000'000;  // a trillion rubles

struct OperatorItem {
  std::string name;                    // "" when the answer gives none
  std::optional<double> quantity;      // as given
  std::optional<std::int64_t> price;   // kopecks
  std::optional<std::int64_t> amount;  // kopecks (the item's `sum`)
};

// The receipt as the operator holds it; every field may be missing.
struct OperatorReceipt {
  std::optional<std::string> seller;     // `user`
  std::optional<std::string> inn;        // `userInn`, without the spaces around it
  std::optional<std::string> date_time;  // `dateTime`, "YYYY-MM-DDTHH:MM:SS", a real time
  std::optional<std::int64_t> total;     // `totalSum`, kopecks
  std::optional<std::vector<OperatorItem>> items;
  std::optional<std::string> fn;       // `fiscalDriveNumber`, digits without leading zeros
  std::optional<std::string> fd;       // `fiscalDocumentNumber`, the same
  std::optional<std::string> fp;       // `fiscalSign`, the same
  std::optional<int> operation;        // `operationType`, 1 to 4
  std::optional<std::string> address;  // `retailPlaceAddress`
};

struct CheckAnswer {
  // 0 to 5 as the protocol gives them; -1 for a body that is no answer of the protocol.
  int code = -1;
  std::string message;  // the service's message (codes other than 1), or why the body is none
  std::optional<OperatorReceipt> receipt;  // code 1
};

// Never throws.
CheckAnswer read_check_answer(std::string_view body);

// A register number (fiscal drive, document, sign) as digits without leading zeros, so that
// "0012" of a QR code and 12 of an answer are the same; nothing for anything but digits.
std::optional<std::string> register_number(std::string_view digits);

}  // namespace avans::fiscal
