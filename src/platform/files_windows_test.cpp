// The Windows forms of the files seam's tests: no permission bits, links or pipes, but a file
// held open by the program that must still be renamed and removed, an access list in place of
// a mode, and names in UTF-16.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <aclapi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platform/files.h"
#include "platform/open_file.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::read_file;
using avans::testing::write_file;

class FilesOnWindows : public ::testing::Test {
 protected:
  avans::testing::ScratchFolder root_{"files"};
};

// The number of entries of the access list of `path` (-1 when it cannot be read).
int private_entries(const fs::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return -1;
  }
  const int count = dacl == nullptr ? -1 : dacl->AceCount;
  LocalFree(descriptor);
  return count;
}

TEST_F(FilesOnWindows, CreatesAPrivateFileOnlyWhereNothingIs) {
  const fs::path fresh = root_ / "fresh";
  ASSERT_EQ(create_private_file(fresh, "text"), 0);
  EXPECT_EQ(read_file(fresh), "text");
  EXPECT_EQ(private_entries(fresh), 2);  // the user and the system
  EXPECT_EQ(create_private_file(fresh, "other"), EEXIST);
  EXPECT_EQ(read_file(fresh), "text");
}

// Replacing an existing file, and renaming or removing one that the program holds open: each
// fails with the C library's calls on Windows.
TEST_F(FilesOnWindows, RenamesOverFilesAndRenamesAndRemovesFilesHeldOpen) {
  const fs::path a = root_ / "a", b = root_ / "b", c = root_ / "c";
  write_file(a, "one");
  write_file(b, "old");
  ASSERT_EQ(rename_file(a, b), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(read_file(b), "one");
  EXPECT_EQ(rename_file(a, c), ENOENT);

  int error = 0;
  OpenFile held = OpenFile::for_reading(b, true, error);
  ASSERT_TRUE(held.is_open());
  ASSERT_EQ(rename_file(b, c), 0);
  EXPECT_EQ(read_file(c), "one");
  ASSERT_EQ(remove_file(c), 0);
  char buffer[8];
  EXPECT_EQ(held.read_some(buffer, sizeof buffer, error), 3);  // the holder reads on
  held.close();  // before POSIX deletes (and under wine) the name goes with the last handle
  EXPECT_FALSE(fs::exists(c));
}

TEST_F(FilesOnWindows, LinksFlushesAndRemovesNamesButNeverFolders) {
  const fs::path file = root_ / "file", link = root_ / "link", dir = root_ / "dir";
  write_file(file, "x");
  ASSERT_EQ(link_file(file, link), 0);
  EXPECT_EQ(read_file(link), "x");
  EXPECT_EQ(link_file(file, link), EEXIST);
  EXPECT_EQ(flush_file_to_disk(link), 0);
  EXPECT_EQ(flush_file_to_disk(root_ / "missing"), ENOENT);
  ASSERT_EQ(remove_file(link), 0);
  fs::permissions(file, fs::perms::owner_read);  // a read-only file's name goes too
  ASSERT_EQ(remove_file(file), 0);
  EXPECT_EQ(remove_file(file), ENOENT);

  ASSERT_EQ(create_private_folder(dir), 0);
  EXPECT_EQ(private_entries(dir), 2);
  EXPECT_EQ(remove_file(dir), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(create_private_folder(dir), 0);  // there already
  EXPECT_EQ(create_private_folder(root_ / "no" / "parent"), ENOENT);
}

TEST_F(FilesOnWindows, TellsWhenAPlainFileWasWrittenAndWhichFileANameIs) {
  const fs::path file = root_ / "file", link = root_ / "link", other = root_ / "other";
  write_file(file, "x");
  ASSERT_EQ(link_file(file, link), 0);
  const auto written = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch());
  EXPECT_EQ(last_written(file, EntryKind::plain_file), written.count());
  EXPECT_EQ(last_written(file, EntryKind::folder), std::nullopt);
  EXPECT_TRUE(last_written(root_.path(), EntryKind::folder));
  EXPECT_EQ(last_written(root_.path(), EntryKind::plain_file), std::nullopt);
  EXPECT_EQ(last_written(root_ / "missing", EntryKind::plain_file), std::nullopt);

  write_file(other, "x");
  EXPECT_TRUE(same_file(file_identity(file), file_identity(link)));  // two names, one file
  EXPECT_FALSE(same_file(file_identity(file), file_identity(other)));
  EXPECT_TRUE(file_identity(root_.path()).known);
  const FileIdentity before = file_identity(file);
  ASSERT_EQ(rename_file(other, file), 0);
  EXPECT_FALSE(same_file(before, file_identity(file)));
  EXPECT_FALSE(file_identity(root_ / "missing").known);

  const std::optional<PlainFileVersion> first = plain_file_version(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 1);
  EXPECT_EQ(plain_file_version(root_.path()), std::nullopt);
  EXPECT_EQ(plain_file_version(root_ / "missing"), std::nullopt);
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
  const std::optional<PlainFileVersion> rewritten = plain_file_version(file);
  EXPECT_NE(rewritten, first);
  EXPECT_EQ(rewritten->identity, first->identity);
  EXPECT_EQ(rewritten->written_s, first->written_s - 3600);
}

TEST_F(FilesOnWindows, FreshAndPrivateFolders) {
  int error = -1;
  const fs::path one = create_fresh_folder(root_.path(), "profile-", error);
  ASSERT_EQ(error, 0);
  const fs::path two = create_fresh_folder(root_.path(), "profile-", error);
  ASSERT_EQ(error, 0);
  EXPECT_NE(one, two);
  EXPECT_EQ(one.parent_path(), root_.path());
  EXPECT_EQ(one.filename().string().size(), 14u);
  EXPECT_TRUE(fs::is_directory(one));
  EXPECT_EQ(create_fresh_folder(root_ / "missing", "p-", error), fs::path());
  EXPECT_EQ(error, ENOENT);

  const fs::path deep = root_.path() / L"открытая" / "one" / "two";
  make_private_folder(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  make_private_folder(deep);
  write_file(root_ / "file", "");
  EXPECT_THROW(make_private_folder(root_ / "file"), std::runtime_error);
  close_to_others(root_ / "file");     // no failure; wine keeps what the file had besides
  close_to_others(root_ / "missing");  // nothing there: no failure
}

TEST_F(FilesOnWindows, ReadsOnlyPlainFilesByTheirRealPath) {
  const fs::path file = root_.path() / L"страница.html";
  write_file(file, "<p>");
  fs::create_directory(root_ / "folder");
  const std::u8string real = fs::canonical(file).u8string();
  const std::u8string given = file.u8string();
  EXPECT_EQ(real_path(std::string(given.begin(), given.end())),
            std::string(real.begin(), real.end()));
  EXPECT_EQ(real_path((root_ / "missing").string()), "");

  std::string content;
  ASSERT_TRUE(read_plain_file(std::string(given.begin(), given.end()), content));
  EXPECT_EQ(content, "<p>");
  write_file(root_ / "empty", "");
  EXPECT_TRUE(read_plain_file((root_ / "empty").string(), content));
  EXPECT_EQ(content, "");
  for (const char* name : {"folder", "missing"}) {
    EXPECT_FALSE(read_plain_file((root_ / name).string(), content)) << name;
  }
}

}  // namespace
}  // namespace avans::platform
