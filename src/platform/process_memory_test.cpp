#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace avans::platform {
namespace {

// Pages of our own come zeroed and take writes to their last byte, the hint given or not.
TEST(ProcessMemory, PagesOfOurOwnAreZeroedAndWritable) {
  constexpr std::size_t kSize = 8 << 20;
  auto* pages = static_cast<unsigned char*>(take_pages(kSize));
  ASSERT_NE(pages, nullptr);
  EXPECT_TRUE(std::all_of(pages, pages + kSize, [](unsigned char b) { return b == 0; }));
  advise_huge_pages(pages, kSize);
  std::memset(pages, 0x5a, kSize);
  EXPECT_EQ(pages[kSize - 1], 0x5a);
  release_pages(pages, kSize);
}

}  // namespace
}  // namespace avans::platform
