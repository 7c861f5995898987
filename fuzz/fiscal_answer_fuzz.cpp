// The answer of a receipt-check service, read as any bytes a service may send: the reader never
// fails, an answer of the protocol has a code 0 to 5 and a receipt with code 1 alone, and what it
// takes of a receipt stays within the reader's bounds: texts of their size and well-formed, money
// in whole kopecks within the limit, register numbers of digits without leading zeros, a real
// time, no more items than allowed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "fiscal/check_answer.h"
#include "fuzz_check.h"

namespace {

using avans::fiscal::kMaxKopecks;
using avans::fiscal::kMaxTextBytes;

void check_text(std::string_view text) {
  FUZZ_CHECK(text.size() <= kMaxTextBytes);
  FUZZ_CHECK(avans::is_utf8(text));
}

void check_text(const std::optional<std::string>& text) {
  if (text) check_text(std::string_view(*text));
}

void check_kopecks(const std::optional<std::int64_t>& kopecks) {
  if (kopecks) FUZZ_CHECK(*kopecks >= 0 && *kopecks <= kMaxKopecks);
}

void check_register(const std::optional<std::string>& number) {
  if (!number) return;
  FUZZ_CHECK(!number->empty() && number->find_first_not_of("0123456789") == std::string::npos);
  FUZZ_CHECK(*number == "0" || (*number)[0] != '0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const avans::fiscal::CheckAnswer answer = avans::fiscal::read_check_answer(body);
  FUZZ_CHECK(answer.code >= -1 && answer.code <= 5);
  FUZZ_CHECK(answer.receipt.has_value() == (answer.code == 1));
  FUZZ_CHECK(avans::is_utf8(answer.message));
  if (answer.code == -1) FUZZ_CHECK(!answer.message.empty());
  if (!answer.receipt) return 0;
  const avans::fiscal::OperatorReceipt& r = *answer.receipt;
  check_text(r.seller);
  check_text(r.inn);
  check_text(r.address);
  check_kopecks(r.total);
  check_register(r.fn);
  check_register(r.fd);
  check_register(r.fp);
  if (r.operation) FUZZ_CHECK(*r.operation >= 1 && *r.operation <= 4);
  if (r.date_time) {
    FUZZ_CHECK(r.date_time->size() == 19 && (*r.date_time)[10] == 'T');
  }
  if (r.items) {
    FUZZ_CHECK(r.items->size() <= avans::fiscal::kMaxItems);
    for (const avans::fiscal::OperatorItem& item : *r.items) {
      check_text(std::string_view(item.name));
      check_kopecks(item.price);
      check_kopecks(item.amount);
      if (item.quantity) FUZZ_CHECK(*item.quantity > 0 && *item.quantity <= 1e9);
    }
  }
  return 0;
}
