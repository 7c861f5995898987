/*
 * Saves real files in a scratch folder and checks the bytes, mode bits, links, errno values and
 * leftover names that a POSIX file system then shows. Each test drives AtomicFile through
 * construction, write() and a commit, or stops at the step expected to fail. Listing the folder
 * afterwards proves that no temporary stayed behind. Two tests skip themselves under root, whose
 * rights pass the permission checks they rely on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/atomic_file_test.h"

namespace avans::platform {
namespace {

TEST_F(AtomicFileTest, TargetKeepsItsOldBytesUntilCommitThenHasTheNewOnesAndTheMode) {
  // The umask is pinned because it cuts the mode given to open(): 0640 under 022 stays 0640, while
  // 077 would leave 0600. It belongs to the whole process, so it is put back below.
  const mode_t old_umask = ::umask(022);
  const fs::path target = folder() / "ai_settings.json";
  write(target, "old");
  {
    AtomicFile file(target, 0640);
    file.write("new ");
    file.write(std::string(100000, 'x'));
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(file.temporary_path().parent_path(), folder());
    EXPECT_TRUE(is_atomic_temporary_name(file.temporary_path().filename().string()));
    EXPECT_TRUE(fs::exists(file.temporary_path()));
    file.commit();
  }
  ::umask(old_umask);
  EXPECT_EQ(read(target), "new " + std::string(100000, 'x'));
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"ai_settings.json"});
}

TEST_F(AtomicFileTest, ReadOnlyTargetIsRefusedBeforeAnythingIsWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const fs::path target = folder() / "locked.xlsx";
  write(target, "old");
  fs::permissions(target, fs::perms::owner_read);
  try {
    AtomicFile file(target, 0600);
    ADD_FAILURE() << "a read-only target was accepted";
  } catch (const AtomicSaveError& e) {
    EXPECT_EQ(e.step(), AtomicSaveStep::kCheck);
    EXPECT_EQ(e.failure(), AtomicSaveFailure::kRefused);
    EXPECT_EQ(e.error_number(), EACCES);
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"locked.xlsx"});
}

TEST_F(AtomicFileTest, DanglingLinkIsReplacedLikeAMissingFile) {
  const fs::path target = folder() / "link";
  // access() follows the link and reports ENOENT, so construction goes on; the rename then
  // replaces the link itself instead of writing through it.
  fs::create_symlink(folder() / "nowhere", target);
  AtomicFile file(target, 0600);
  file.write("saved");
  file.commit();
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read(target), "saved");
}

TEST_F(AtomicFileTest, AnyNameTheFolderCanHoldCanBeSaved) {
  const long name_max = ::pathconf(folder().c_str(), _PC_NAME_MAX);
  // pathconf() returns -1 on failure or when there is no limit, which the cast below would turn
  // into a huge length.
  ASSERT_GT(name_max, 20);
  // The temporary's name takes 7 + 16 + 4 = 27 characters however long the target's is, so a
  // target at the limit still fits.
  const std::string longest(static_cast<std::size_t>(name_max), 'n');
  AtomicFile file(folder() / longest, 0600);
  file.write("x");
  file.commit();
  EXPECT_EQ(read(folder() / longest), "x");
}

TEST_F(AtomicFileTest, FailuresAreSortedAndLeaveNoTemporary) {
  const long name_max = ::pathconf(folder().c_str(), _PC_NAME_MAX);
  fs::create_directory(folder() / "a folder");
  struct Case {
    const char* what;
    fs::path target;
    AtomicSaveStep step;
    AtomicSaveFailure failure;
    int error;
  } cases[] = {
      {"name too long", folder() / std::string(static_cast<std::size_t>(name_max) + 1, 'n'),
       AtomicSaveStep::kCommit, AtomicSaveFailure::kNameTooLong, ENAMETOOLONG},
      {"no such folder", folder() / "missing" / "a.xlsx", AtomicSaveStep::kCreate,
       AtomicSaveFailure::kOther, ENOENT},
      {"a folder in the way", folder() / "a folder", AtomicSaveStep::kCommit,
       AtomicSaveFailure::kOther, EISDIR},
  };
  // The overlong name passes construction, since lstat() fails on it too and the temporary's own
  // name is short; only the commit meets ENAMETOOLONG. The missing folder already stops open().
  for (const Case& c : cases) {
    const AtomicSaveError e = failure_saving(c.target, "bytes");
    EXPECT_EQ(e.step(), c.step) << c.what;
    EXPECT_EQ(e.failure(), c.failure) << c.what;
    EXPECT_EQ(e.error_number(), c.error) << c.what;
    EXPECT_EQ(names(), std::vector<std::string>{"a folder"}) << c.what;
  }
  EXPECT_TRUE(fs::is_empty(folder() / "a folder"));
}

TEST_F(AtomicFileTest, FolderWeMayNotWriteIsARefusal) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  // The folder can still be searched, so the absent target reads as ENOENT and passes the first
  // check; creating the temporary is what fails.
  fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  const AtomicSaveError e = failure_saving(folder() / "a.xlsx", "bytes");
  EXPECT_EQ(e.step(), AtomicSaveStep::kCreate);
  EXPECT_EQ(e.failure(), AtomicSaveFailure::kRefused);
  EXPECT_EQ(e.error_number(), EACCES);
  EXPECT_EQ(std::string(e.what()),
            "Не удалось сохранить файл " + (folder() / "a.xlsx").string() + ": Permission denied");
}

TEST_F(AtomicFileTest, CommitIfAbsentGivesTheNameOnlyToTheFirst) {
  const fs::path target = folder() / "key";
  AtomicFile first(target, 0600);
  // Both objects exist before either commits, so neither constructor sees a target and the commit
  // alone decides the winner.
  AtomicFile second(target, 0600);
  first.write("first");
  second.write("second");
  EXPECT_TRUE(first.commit_if_absent());
  // Losing is a return value, not an exception, and the loser's temporary goes too, as the listing
  // below shows.
  EXPECT_FALSE(second.commit_if_absent());
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(names(), std::vector<std::string>{"key"});
}

}  // namespace
}  // namespace avans::platform
