/*
 * Checks that a mapping shows exactly the bytes of its file, and that an empty file and an object
 * without a file both give no bytes, told apart by the error number.
 */
#include "platform/open_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::write_file;

// Bytes that differ from one 64 KiB block to the next, so a block copied twice or left out shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  // The first term's low byte repeats every 65536 bytes (65536 * 131 >> 5 is 268288, a multiple of
  // 256), so i >> 16 tells the blocks apart: byte 0 is 0, byte 65536 is 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 >> 5 ^ i >> 16);
  return bytes;
}

TEST(FileMapping, MapsTheWholeFileAndAnEmptyOneToNothing) {
  const avans::testing::ScratchFolder root_("open-file");
  const std::string bytes = patterned(100000);
  write_file(root_ / "full", bytes);
  write_file(root_ / "empty", "");
  int error = -1;
  const OpenFile full = OpenFile::for_reading(root_ / "full", false, error);
  const FileMapping mapped(full, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(mapped.bytes(), bytes);

  error = -1;
  const OpenFile empty = OpenFile::for_reading(root_ / "empty", false, error);
  const FileMapping nothing(empty, error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(nothing.bytes().empty());

  // With no file size() fails, and its EBADF is passed on before anything is mapped.
  const FileMapping of_none(OpenFile{}, error);
  EXPECT_EQ(error, EBADF);
  EXPECT_TRUE(of_none.bytes().empty());
}

}  // namespace
}  // namespace avans::platform
