// The program's own JSON writers on values built from the input (any bytes as text, broken
// UTF-8 included; every kind of number, the non-finite ones too; nesting up to eight levels):
//  - to_json_compact is byte for byte nlohmann's dump(-1, ' ', false, replace), and so is the
//    compact text of a lone string;
//  - to_json_line and to_json_indented read back as the same value when every text is UTF-8
//    and every number finite;
//  - python_float_repr reads back as the same double, its sign included.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/json_text.h"
#include "common/utf8.h"
#include "fuzz_check.h"

namespace {

struct Builder {
  FuzzedDataProvider& in;
  bool plain = true;  // every text UTF-8 and every number finite
  int budget = 200;   // values left to make

  std::string text() {
    std::string s = in.ConsumeRandomLengthString(64);
    if (avans::valid_utf8(s) != s) plain = false;
    return s;
  }

  avans::Json value(int depth) {
    if (--budget <= 0 || in.remaining_bytes() == 0) return nullptr;
    switch (in.ConsumeIntegralInRange(0, depth >= 8 ? 6 : 8)) {
      case 0:
        return nullptr;
      case 1:
        return in.ConsumeBool();
      case 2:
        return in.ConsumeIntegral<std::int64_t>();
      case 3:
        return in.ConsumeIntegral<std::uint64_t>();
      case 4: {
        const double d = in.ConsumeFloatingPoint<double>();
        if (!std::isfinite(d)) plain = false;
        return d;
      }
      case 5: {
        // Doubles of every bit pattern: subnormals, NaNs with payloads, negative zero.
        const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) plain = false;
        return d;
      }
      case 6:
        return text();
      case 7: {
        avans::Json list = avans::Json::array();
        const int n = in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i) list.push_back(value(depth + 1));
        return list;
      }
      default: {
        avans::Json map = avans::Json::object();
        const int n = in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i) map[text()] = value(depth + 1);
        return map;
      }
    }
  }
};

std::string nlohmann_compact(const avans::Json& value) {
  return value.dump(-1, ' ', false, avans::Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double number;
  std::memcpy(&number, &bits, sizeof number);
  const std::string repr = avans::python_float_repr(number);
  if (std::isfinite(number)) {
    const double back = std::strtod(repr.c_str(), nullptr);
    FUZZ_CHECK(std::memcmp(&back, &number, sizeof back) == 0);
  }

  Builder builder{in};
  const avans::Json value = builder.value(0);
  FUZZ_CHECK(avans::to_json_compact(value) == nlohmann_compact(value));
  std::string out = "x";
  avans::append_json_compact(out, value);
  FUZZ_CHECK(out == "x" + nlohmann_compact(value));

  const std::string text = in.ConsumeRemainingBytesAsString();
  out.clear();
  avans::append_json_compact_string(out, text);
  FUZZ_CHECK(out == nlohmann_compact(avans::Json(text)));

  if (builder.plain) {
    FUZZ_CHECK(avans::Json::parse(avans::to_json_line(value)) == value);
    FUZZ_CHECK(avans::Json::parse(avans::to_json_indented(value, 1 + bits % 4)) == value);
  }
  return 0;
}
