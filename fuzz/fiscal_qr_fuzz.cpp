// The fiscal QR text reader: whatever it accepts has the forms its header promises (digits of
// at most 20 for the registers, a real time "YYYY-MM-DDTHH:MM:SS", a total of at most twelve
// digits of rubles, an operation 1 to 4, the text kept), reads back the same once written as a
// code's text, and its time gives the offline reading's date of the same day.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "images/fiscal_qr.h"
#include "offline/fiscal_hint.h"

namespace {

bool digits(std::string_view s, std::size_t min, std::size_t max) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto fiscal = avans::images::parse_fiscal_qr(text);
  if (!fiscal) return 0;
  FUZZ_CHECK(fiscal->raw == text);
  FUZZ_CHECK(digits(fiscal->fn, 1, 20) && digits(fiscal->fd, 1, 20) && digits(fiscal->fp, 1, 20));
  FUZZ_CHECK(fiscal->operation >= 1 && fiscal->operation <= 4);
  FUZZ_CHECK(fiscal->kopecks >= 0 && fiscal->kopecks < 100'000'000'000'000);
  const std::string& t = fiscal->time;
  FUZZ_CHECK(t.size() == 19 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' &&
             t[16] == ':');
  const std::string compact = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "T" +
                              t.substr(11, 2) + t.substr(14, 2) + t.substr(17, 2);
  FUZZ_CHECK(digits(compact.substr(0, 8), 8, 8) && digits(compact.substr(9), 6, 6));
  FUZZ_CHECK(avans::offline::offline_fiscal_date(compact) == fiscal->date());

  const std::string kopecks = std::to_string(fiscal->kopecks % 100);
  const std::string written = "fn=" + fiscal->fn + "&s=" + std::to_string(fiscal->kopecks / 100) +
                              "." + (kopecks.size() == 1 ? "0" : "") + kopecks + "&t=" + compact +
                              "&i=" + fiscal->fd + "&n=" + std::to_string(fiscal->operation) +
                              "&fp=" + fiscal->fp;
  const auto again = avans::images::parse_fiscal_qr(written);
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->fn == fiscal->fn && again->fd == fiscal->fd && again->fp == fiscal->fp &&
             again->time == fiscal->time && again->kopecks == fiscal->kopecks &&
             again->operation == fiscal->operation);
  return 0;
}
