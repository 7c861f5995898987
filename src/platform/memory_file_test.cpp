#include "platform/memory_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace avans::platform {
namespace {

std::string read_back(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What is written by the name is read back by it, each memory file on its own, from the start
// however often it is opened.
TEST(MemoryFile, KeepsWhatIsWrittenByItsName) {
  int error = -1;
  const MemoryFile one("test-one", error);
  ASSERT_EQ(error, 0);
  const MemoryFile two("test-two", error);
  ASSERT_EQ(error, 0);
  EXPECT_NE(one.path(), two.path());
  std::ofstream(one.path(), std::ios::binary) << std::string("first\0file", 10);
  std::ofstream(two.path(), std::ios::binary) << "second";
  EXPECT_EQ(read_back(one.path()), std::string("first\0file", 10));
  EXPECT_EQ(read_back(one.path()), std::string("first\0file", 10));
  EXPECT_EQ(read_back(two.path()), "second");
}

}  // namespace
}  // namespace avans::platform
