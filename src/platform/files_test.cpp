#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::mode_of;
using avans::testing::read_file;
using avans::testing::write_file;

class Files : public ::testing::Test {
 protected:
  avans::testing::ScratchFolder root_{"files"};
};

TEST_F(Files, CreatesAPrivateFileOnlyWhereNothingIs) {
  const fs::path fresh = root_ / "fresh";
  ASSERT_EQ(create_private_file(fresh, "text"), 0);
  EXPECT_EQ(read_file(fresh), "text");
  EXPECT_EQ(mode_of(fresh), 0600u);

  EXPECT_EQ(create_private_file(fresh, "other"), EEXIST);
  EXPECT_EQ(read_file(fresh), "text");

  // A link in the name's place is not written through, even one that points nowhere.
  const fs::path target = root_ / "target", link = root_ / "link";
  fs::create_symlink(target, link);
  EXPECT_EQ(create_private_file(link, "x"), EEXIST);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(Files, RenamesAndLinks) {
  const fs::path a = root_ / "a", b = root_ / "b", c = root_ / "c";
  write_file(a, "one");
  write_file(b, "old");
  ASSERT_EQ(rename_file(a, b), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(read_file(b), "one");
  EXPECT_EQ(rename_file(a, c), ENOENT);

  ASSERT_EQ(link_file(b, c), 0);
  EXPECT_EQ(read_file(c), "one");
  EXPECT_EQ(link_file(b, c), EEXIST);
  EXPECT_EQ(flush_file_to_disk(c), 0);
  EXPECT_EQ(flush_file_to_disk(root_ / "missing"), ENOENT);
}

// Removing takes a file's or a link's name and never a folder; the one-level private folder is
// made closed and leaves what has the name already.
TEST_F(Files, RemovesNamesAndMakesOneFolderLevel) {
  const fs::path file = root_ / "file", link = root_ / "link", dir = root_ / "dir";
  write_file(file, "x");
  fs::create_symlink(file, link);
  ASSERT_EQ(remove_file(link), 0);
  EXPECT_TRUE(fs::exists(file));
  ASSERT_EQ(remove_file(file), 0);
  EXPECT_EQ(remove_file(file), ENOENT);

  ASSERT_EQ(create_private_folder(dir), 0);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_NE(remove_file(dir), 0);
  EXPECT_TRUE(fs::is_directory(dir));
  fs::permissions(dir, fs::perms(0755));
  EXPECT_EQ(create_private_folder(dir), 0);  // there already: left as it is
  EXPECT_EQ(mode_of(dir), 0755u);
  EXPECT_EQ(create_private_folder(root_ / "no" / "parent"), ENOENT);
}

TEST_F(Files, TellsWhenAPlainFileWasWrittenAndWhichFileANameIs) {
  const fs::path file = root_ / "file", link = root_ / "link", other = root_ / "other";
  write_file(file, "x");
  fs::create_symlink(file, link);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(last_written(file, EntryKind::plain_file), st.st_mtime);
  EXPECT_EQ(last_written(file, EntryKind::folder), std::nullopt);
  EXPECT_EQ(last_written(link, EntryKind::plain_file), std::nullopt);  // not looked through
  ASSERT_EQ(::stat(root_.path().c_str(), &st), 0);
  EXPECT_EQ(last_written(root_.path(), EntryKind::folder), st.st_mtime);
  EXPECT_EQ(last_written(root_.path(), EntryKind::plain_file), std::nullopt);
  EXPECT_EQ(last_written(root_ / "missing", EntryKind::plain_file), std::nullopt);

  write_file(other, "x");
  EXPECT_TRUE(same_file(file_identity(file), file_identity(link)));
  EXPECT_FALSE(same_file(file_identity(file), file_identity(other)));
  const FileIdentity before = file_identity(file);
  ASSERT_EQ(rename_file(other, file), 0);
  EXPECT_FALSE(same_file(before, file_identity(file)));  // the name is another file's now
  EXPECT_FALSE(file_identity(root_ / "missing").known);

  // A version tells a write and another file by the name; a link is looked
  // through, a folder has none.
  const std::optional<PlainFileVersion> first = plain_file_version(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 1);
  EXPECT_EQ(plain_file_version(link), first);
  EXPECT_EQ(plain_file_version(root_.path()), std::nullopt);
  EXPECT_EQ(plain_file_version(root_ / "missing"), std::nullopt);
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
  const std::optional<PlainFileVersion> rewritten = plain_file_version(file);
  EXPECT_NE(rewritten, first);
  EXPECT_EQ(rewritten->identity, first->identity);
  EXPECT_EQ(rewritten->written_s, first->written_s - 3600);
  write_file(root_ / "longer", "xy");
  ASSERT_EQ(rename_file(root_ / "longer", file), 0);
  EXPECT_EQ(plain_file_version(file)->size, 2);
  EXPECT_NE(plain_file_version(file)->identity, first->identity);
  EXPECT_FALSE(same_file(file_identity(root_ / "missing"), file_identity(root_ / "missing")));
}

TEST_F(Files, FreshFoldersArePrivateAndNeverOneThatIs) {
  int error = -1;
  const fs::path one = create_fresh_folder(root_.path(), "profile-", error);
  ASSERT_EQ(error, 0);
  const fs::path two = create_fresh_folder(root_.path(), "profile-", error);
  ASSERT_EQ(error, 0);
  EXPECT_NE(one, two);
  EXPECT_EQ(one.parent_path(), root_.path());
  EXPECT_EQ(path_to_utf8(one.filename()).size(), 14u);
  EXPECT_TRUE(path_to_utf8(one.filename()).starts_with("profile-"));
  EXPECT_TRUE(fs::is_directory(one));
  EXPECT_EQ(mode_of(one), 0700u);
  EXPECT_EQ(create_fresh_folder(root_ / "missing", "p-", error), fs::path());
  EXPECT_EQ(error, ENOENT);
}

TEST_F(Files, PrivateFolderClosesOnlyTheLevelsItMakes) {
  fs::create_directories(root_ / "open");
  fs::permissions(root_ / "open", fs::perms(0755));
  const fs::path deep = root_ / "open" / "one" / "two";
  make_private_folder(deep);
  EXPECT_EQ(mode_of(root_ / "open"), 0755u);
  EXPECT_EQ(mode_of(root_ / "open" / "one"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  make_private_folder(deep);  // there already: no failure

  write_file(root_ / "file", "");
  EXPECT_THROW(make_private_folder(root_ / "file"), std::runtime_error);
}

TEST_F(Files, ClosesToOthersOnlyWhatItMay) {
  const fs::path file = root_ / "file", folder = root_ / "folder", fifo = root_ / "fifo";
  write_file(file, "");
  fs::create_directory(folder);
  ::mkfifo(fifo.c_str(), 0666);
  for (const fs::path& path : {file, folder, fifo}) fs::permissions(path, fs::perms(0764));
  close_file_to_others(folder);  // a folder is no file
  EXPECT_EQ(mode_of(folder), 0764u);
  close_to_others(file);
  close_to_others(folder);
  close_to_others(fifo);  // neither file nor folder: left alone
  EXPECT_EQ(mode_of(file), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(fifo), 0764u);
  close_to_others(root_ / "missing");  // nothing there: no failure
}

TEST_F(Files, ReadsOnlyPlainFilesByTheirRealPath) {
  const fs::path file = root_ / "page.html", link = root_ / "link.html";
  write_file(file, "<p>");
  fs::create_symlink(file, link);
  fs::create_directory(root_ / "folder");
  ::mkfifo((root_ / "fifo").c_str(), 0600);
  const std::string real = path_to_utf8(fs::canonical(file));
  EXPECT_EQ(real_path(path_to_utf8(link)), real);
  EXPECT_EQ(real_path(path_to_utf8(root_ / "missing")), "");

  std::string content;
  ASSERT_TRUE(read_plain_file(real, content));
  EXPECT_EQ(content, "<p>");
  write_file(root_ / "empty", "");
  EXPECT_TRUE(read_plain_file(path_to_utf8(root_ / "empty"), content));
  EXPECT_EQ(content, "");
  // A link, a folder, a pipe (which must not block the read) and nothing at all are refused.
  for (const char* name : {"link.html", "folder", "fifo", "missing"}) {
    EXPECT_FALSE(read_plain_file(path_to_utf8(root_ / name), content)) << name;
  }
}

TEST_F(Files, InUseMarkHoldsForItsLifeOnly) {
  const fs::path file = root_ / "marked";
  write_file(file, "");
  EXPECT_FALSE(marked_in_use(file));
  {
    const InUseMark mark(file);
    EXPECT_TRUE(marked_in_use(file));
    const InUseMark second(file);  // marks are shared: another holder may mark it too
    EXPECT_TRUE(marked_in_use(file));
  }
  EXPECT_FALSE(marked_in_use(file));
  // What cannot be opened cannot be told free.
  EXPECT_TRUE(marked_in_use(root_ / "missing"));
}

}  // namespace
}  // namespace avans::platform
