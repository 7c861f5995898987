#include "common/utf8_path.h"

namespace avans {

// C++20 gives paths a UTF-8 form of their own (char8_t), converted as UTF-8 on every system;
// only the bytes' type needs changing between it and std::string.
std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace avans
