// The request head reader on any bytes: read whole, and read again as the bytes would trickle
// in (pieces of the lengths the input's own bytes give), both readings must agree, since the
// reader carries what it scanned from one call to the next. The first byte picks the limits: the
// usual ones or small ones, so that the limits are met within a short input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shell/web_request.h"

namespace {

bool same(const avans::shell::WebRequest& a, const avans::shell::WebRequest& b) {
  return a.method == b.method && a.target == b.target && a.path == b.path &&
         a.minor_version == b.minor_version && a.headers == b.headers &&
         a.content_length == b.content_length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  avans::shell::WebLimits limits;
  if (data[0] & 1) {
    limits.max_head_bytes = 16 + data[0] * 4;
    limits.max_header_count = data[0] % 8;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  avans::shell::WebRequest whole;
  std::size_t scanned = 0;
  const avans::shell::HeadResult once =
      avans::shell::read_request_head(bytes, scanned, limits, whole);

  avans::shell::WebRequest trickled;
  std::size_t trickle_scanned = 0;
  avans::shell::HeadResult piecewise;
  std::size_t fed = 0;
  while (piecewise.status == avans::shell::HeadStatus::kIncomplete && fed < bytes.size()) {
    fed += std::min<std::size_t>(bytes.size() - fed, 1 + data[fed % size] % 13);
    piecewise =
        avans::shell::read_request_head(bytes.substr(0, fed), trickle_scanned, limits, trickled);
    FUZZ_CHECK(trickle_scanned <= fed);
  }
  FUZZ_CHECK(piecewise.status == once.status);
  if (once.status == avans::shell::HeadStatus::kComplete) {
    FUZZ_CHECK(piecewise.head_size == once.head_size);
    FUZZ_CHECK(once.head_size <= bytes.size());
    FUZZ_CHECK(same(whole, trickled));
    FUZZ_CHECK(whole.headers.size() <= limits.max_header_count);
    FUZZ_CHECK(whole.path.find('\0') == std::string::npos);
    FUZZ_CHECK(whole.minor_version == 0 || whole.minor_version == 1);
    (void)whole.keep_alive();
  }

  std::string decoded;
  if (avans::shell::percent_decode(bytes, decoded)) {
    FUZZ_CHECK(decoded.size() <= bytes.size());
    // A NUL sent as it is stays (the head reader refuses control characters itself); only an
    // escaped one refuses.
    if (bytes.find('\0') == std::string_view::npos)
      FUZZ_CHECK(decoded.find('\0') == std::string::npos);
  }
  return 0;
}
