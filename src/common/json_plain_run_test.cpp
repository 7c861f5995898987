#include "common/json_plain_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace avans {
namespace {

// The byte-by-byte rule: the length of the plain character at s[i] (1 or 2), or 0.
std::size_t plain_character(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') return 1;
  if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() &&
      (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
    return 2;
  }
  return 0;
}

// From every start in texts of mixed bytes, the stretch skipped must be whole plain characters
// by the byte-by-byte rule; and a long plain stretch is skipped to within its last 8 bytes.
TEST(JsonPlainRun, SkipsOnlyWholePlainCharacters) {
  const std::vector<std::string> pieces = {
      "a", "Z", " ", "~", "\"", "\\", "\n", "\x1F", "\x7F", "Ж", "я", "Ё", "\xC0\x80", "\xC1\xBF",
      "\xC2\x80", "\xDF\xBF", "€", "😀", "\x80", "\xBF", "\xC3", "\xC3\x28", "\xFF", std::string(1, '\0'),
  };
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    const int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) {
      // Mostly plain text, as stored texts are, with the rest mixed in.
      const std::size_t pick = random() % 4 == 0 ? random() % pieces.size() : random() % 11;
      s += pieces[pick];
    }
    for (std::size_t i = 0; i <= s.size(); ++i) {
      const std::size_t end = json_plain_run_end(s, i);
      ASSERT_GE(end, i);
      ASSERT_LE(end, s.size());
      std::size_t at = i;
      while (at < end) {
        const std::size_t n = plain_character(s, at);
        ASSERT_NE(n, 0u) << "byte " << at << " of \"" << s << "\" from " << i;
        at += n;
      }
      ASSERT_EQ(at, end) << "stopped inside a character of \"" << s << "\" from " << i;
    }
  }
  const std::string ascii(64, 'x');
  EXPECT_EQ(json_plain_run_end(ascii, 0), 64u);
  std::string cyrillic;
  for (int k = 0; k < 16; ++k) cyrillic += "Ж";
  EXPECT_EQ(json_plain_run_end(cyrillic, 0), 32u);
  EXPECT_EQ(json_plain_run_end("abc\"defghijk", 0), 0u);
}

}  // namespace
}  // namespace avans
