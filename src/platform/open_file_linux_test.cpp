#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/record_id.h"
#include "platform/open_file.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::mode_of;
using avans::testing::read_file;
using avans::testing::write_file;

class OpenFiles : public ::testing::Test {
 protected:
  avans::testing::ScratchFolder root_{"open-file"};
};

std::string read_rest(OpenFile& file) {
  std::string bytes;
  char buffer[7];  // small, so that a read comes back short and is asked again
  int error = 0;
  for (long n; (n = file.read_some(buffer, sizeof buffer, error)) > 0;) bytes.append(buffer, n);
  EXPECT_EQ(error, 0);
  return bytes;
}

// Bytes that differ from one 64 KiB block to the next, so a block copied twice or left out shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 >> 5 ^ i >> 16);
  return bytes;
}

TEST_F(OpenFiles, OpensToReadWithOrWithoutLinksAndTellsWhyNot) {
  const fs::path file = root_ / "file", link = root_ / "link";
  write_file(file, "the bytes of a file");
  fs::create_symlink(file, link);
  int error = -1;
  OpenFile plain = OpenFile::for_reading(file, false, error);
  ASSERT_TRUE(plain.is_open());
  EXPECT_EQ(error, 0);
  EXPECT_EQ(plain.size(error), 19);
  EXPECT_EQ(read_rest(plain), "the bytes of a file");

  OpenFile through = OpenFile::for_reading(link, true, error);
  ASSERT_TRUE(through.is_open());
  EXPECT_EQ(read_rest(through), "the bytes of a file");
  EXPECT_FALSE(OpenFile::for_reading(link, false, error).is_open());
  EXPECT_EQ(error, ELOOP);
  EXPECT_FALSE(OpenFile::for_reading(root_ / "missing", true, error).is_open());
  EXPECT_EQ(error, ENOENT);
}

TEST_F(OpenFiles, CreatesOnlyWhereNothingIsAndReportsAClosedFile) {
  const fs::path fresh = root_ / "fresh";
  int error = -1;
  OpenFile file = OpenFile::create_new(fresh, error);
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(error, 0);
  EXPECT_EQ(mode_of(fresh), 0600u);
  EXPECT_EQ(file.write_all("written"), 0);
  EXPECT_EQ(file.write_all(""), 0);
  EXPECT_EQ(file.size(error), 7);
  EXPECT_EQ(file.flush_to_disk(), 0);

  // A second handle is the same file at the same place: reading through it goes on from there.
  OpenFile second = file.duplicate(error);
  ASSERT_TRUE(second.is_open());
  EXPECT_EQ(file.write_all(" more"), 0);
  EXPECT_EQ(read_rest(second), "");
  EXPECT_EQ(file.close(), 0);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.write_all("x"), EBADF);
  EXPECT_EQ(file.close(), EBADF);
  EXPECT_EQ(second.size(error), 12);
  EXPECT_EQ(read_file(fresh), "written more");

  EXPECT_FALSE(OpenFile::create_new(fresh, error).is_open());
  EXPECT_EQ(error, EEXIST);
  const fs::path target = root_ / "target", link = root_ / "link";
  fs::create_symlink(target, link);  // a link that points nowhere is not created through
  EXPECT_FALSE(OpenFile::create_new(link, error).is_open());
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(fs::exists(target));

  // Moving hands the file on; the one moved from holds none.
  OpenFile moved = std::move(second);
  EXPECT_FALSE(second.is_open());
  EXPECT_TRUE(moved.is_open());
}

TEST_F(OpenFiles, MakesAFilePrivate) {
  const fs::path path = root_ / "open";
  write_file(path, "x");
  fs::permissions(path, fs::perms(0644));
  int error = 0;
  OpenFile file = OpenFile::for_reading(path, false, error);
  ASSERT_EQ(file.make_private(), 0);
  EXPECT_EQ(mode_of(path), 0600u);
}

// The copy starts at the file's start whatever was read of it, within one file system and from
// another (a memory file system, where there is one, which the system cannot copy across).
TEST_F(OpenFiles, CopiesFromTheStartAndFlushes) {
  const std::string bytes = patterned(300000);
  std::vector<fs::path> sources = {root_ / "source"};
  if (fs::is_directory("/dev/shm")) sources.push_back("/dev/shm/avans-test-" + new_record_id());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source);
    write_file(source, bytes);
    int error = 0;
    OpenFile in = OpenFile::for_reading(source, false, error);
    char skipped[100];
    ASSERT_EQ(in.read_some(skipped, sizeof skipped, error), 100);
    const fs::path target = root_ / "copy";
    fs::remove(target);
    OpenFile out = OpenFile::create_new(target, error);
    ASSERT_EQ(copy_and_flush(in, out), 0);
    EXPECT_EQ(out.close(), 0);
    EXPECT_EQ(read_file(target), bytes);
    if (source != sources.front()) fs::remove(source);
  }
  int error = 0;
  const OpenFile in = OpenFile::for_reading(root_ / "source", false, error);
  const OpenFile read_only = OpenFile::for_reading(root_ / "copy", false, error);
  EXPECT_EQ(copy_and_flush(in, read_only), EBADF);
}

}  // namespace
}  // namespace avans::platform
