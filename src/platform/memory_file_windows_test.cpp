// The Windows form of the memory file's test: a writer that opens it by its name sharing
// nothing (libxlsxwriter's zip writer) may still write it while the object lives.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/memory_file.h"

namespace avans::platform {
namespace {

TEST(MemoryFileOnWindows, OpensByItsNameSharingNothingAndGoesWithTheObject) {
  int error = -1;
  std::filesystem::path path;
  {
    const MemoryFile file("test-unshared", error);
    ASSERT_EQ(error, 0);
    path = file.path();
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(writer, "zip", 3, &written, nullptr));
    CloseHandle(writer);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "zip");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace avans::platform
