// The plain-items reader against the full parse it stands in for: whenever it answers, the
// full parse (nlohmann's, as the receipts reader uses) must read the same text as a list of
// records, as many as were counted, each asked-for member holding the very value (and kind of
// number) given, and absent where none was given. The first byte picks which members are asked
// for, among names the program asks for and names that are a prefix or an empty text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/json_text.h"
#include "fuzz_check.h"
#include "store/plain_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::array<std::string_view, 6> kNames = {"name", "amount", "price",
                                                             "am",   "",       "quantity"};
  std::vector<std::string_view> members;
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    if (data[0] & (1u << k)) members.push_back(kNames[k]);
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::optional<avans::Json>> values;
  const std::optional<std::size_t> count = avans::store::plain_items(text, members, values);
  if (!count) return 0;

  const avans::Json items = avans::Json::parse(text, nullptr, false);
  FUZZ_CHECK(!items.is_discarded());
  FUZZ_CHECK(items.is_array());
  FUZZ_CHECK(items.size() == *count);
  FUZZ_CHECK(values.size() == *count * members.size());
  for (std::size_t i = 0; i < *count; ++i) {
    const avans::Json& item = items[i];
    FUZZ_CHECK(item.is_object());
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::optional<avans::Json>& given = values[i * members.size() + k];
      const auto it = item.find(std::string(members[k]));
      if (it == item.end()) {
        FUZZ_CHECK(!given);
      } else {
        FUZZ_CHECK(given);
        FUZZ_CHECK(*given == *it);
        FUZZ_CHECK(given->type() == it->type());
      }
    }
  }
  return 0;
}
