/*
 * Checks length, alphabet and distinctness of the generated tokens, with zero bytes giving empty
 * text.
 */
#include "common/random_hex.h"

#include <gtest/gtest.h>

#include <set>

namespace avans {
namespace {

TEST(RandomHex, GivesTwoLowercaseDigitsPerByteAndNeverRepeats) {
  for (std::size_t bytes : {0u, 1u, 8u, 32u}) {
    const std::string hex = random_hex(bytes);
    EXPECT_EQ(hex.size(), 2 * bytes);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
  }
  std::set<std::string> seen;
  // With 64 random bits per value, a chance repeat among 100 draws is negligible.
  for (int i = 0; i < 100; ++i) seen.insert(random_hex(8));
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace avans
