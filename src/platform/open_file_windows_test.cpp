// The Windows forms of the open file's tests: a handle that only reads must still flush, and
// a copy must leave the position of the handle it copies from alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/open_file.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::read_file;
using avans::testing::write_file;

// GoogleTest builds a new fixture for each test, so each has its own root_.
class OpenFilesOnWindows : public ::testing::Test {
 protected:
  avans::testing::ScratchFolder root_{"open-file"};
};

// Reads from the handle's present position to the end. The small buffer forces several reads: 19
// bytes come as 7, 7 and 5, and the next read returns 0 and ends the loop.
std::string read_rest(OpenFile& file) {
  std::string bytes;
  char buffer[7];
  int error = 0;
  for (long n; (n = file.read_some(buffer, sizeof buffer, error)) > 0;) bytes.append(buffer, n);
  EXPECT_EQ(error, 0);
  return bytes;
}

TEST_F(OpenFilesOnWindows, AFileOpenToReadFlushesAndStaysRenamable) {
  const fs::path file = root_.path() / L"чек.jpg";
  write_file(file, "the bytes of a file");
  int error = -1;
  OpenFile read_only = OpenFile::for_reading(file, false, error);
  ASSERT_TRUE(read_only.is_open());
  EXPECT_EQ(read_only.size(error), 19);
  EXPECT_EQ(read_only.flush_to_disk(), 0);
  // The rename works while read_only is open because its handle shares deletion; the read below
  // shows that the handle follows the file and not its old name.
  ASSERT_EQ(rename_file(file, root_ / "renamed.jpg"), 0);
  EXPECT_EQ(read_rest(read_only), "the bytes of a file");
  EXPECT_FALSE(OpenFile::for_reading(root_ / "missing", true, error).is_open());
  EXPECT_EQ(error, ENOENT);
}

TEST_F(OpenFilesOnWindows, CreatesOnlyWhereNothingIsAndReportsAClosedFile) {
  const fs::path fresh = root_ / "fresh";
  int error = -1;
  OpenFile file = OpenFile::create_new(fresh, error);
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.write_all("written"), 0);
  EXPECT_EQ(file.size(error), 7);
  EXPECT_EQ(file.flush_to_disk(), 0);
  // The handle was not opened with the right to change permissions, so this goes through the
  // second handle that make_private opens.
  EXPECT_EQ(file.make_private(), 0);

  OpenFile second = file.duplicate(error);
  ASSERT_TRUE(second.is_open());
  EXPECT_EQ(file.write_all(" more"), 0);
  EXPECT_EQ(read_rest(second), "");  // the position is shared
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.write_all("x"), EBADF);
  EXPECT_EQ(file.close(), EBADF);
  // The duplicate outlives the handle it came from, so closing it still succeeds here.
  EXPECT_EQ(second.close(), 0);
  EXPECT_EQ(read_file(fresh), "written more");
  EXPECT_FALSE(OpenFile::create_new(fresh, error).is_open());
  EXPECT_EQ(error, EEXIST);
}

// 300000 bytes take more than one pass of the 64 KiB copy buffer: four full blocks and a last one
// of 37856 bytes.
TEST_F(OpenFilesOnWindows, CopiesFromTheStartAndLeavesTheSourcesPosition) {
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 131 >> 5 ^ i >> 16);
  write_file(root_ / "source", bytes);
  int error = 0;
  OpenFile in = OpenFile::for_reading(root_ / "source", false, error);
  char skipped[100];
  ASSERT_EQ(in.read_some(skipped, sizeof skipped, error), 100);
  OpenFile out = OpenFile::create_new(root_ / "copy", error);
  ASSERT_EQ(copy_and_flush(in, out), 0);
  EXPECT_EQ(out.close(), 0);
  EXPECT_EQ(read_file(root_ / "copy"), bytes);
  // The copy read through a reopened handle with its own position, so `in` still stands at byte
  // 100, after the skipped part.
  EXPECT_EQ(read_rest(in), bytes.substr(100));

  const OpenFile read_only = OpenFile::for_reading(root_ / "copy", false, error);
  // `in` is at its end by now, yet the copy starts from byte 0 again and so has something to
  // write; the refused write is what gives EBADF.
  EXPECT_EQ(copy_and_flush(in, read_only), EBADF);
}

}  // namespace
}  // namespace avans::platform
