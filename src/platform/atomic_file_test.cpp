#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  const fs::path& folder() const { return folder_.path(); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder()))
      out.push_back(path_to_utf8(entry.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string read(const fs::path& path) { return testing::read_file(path); }
  static void write(const fs::path& path, const std::string& bytes) {
    testing::write_file(path, bytes);
  }
  static unsigned mode_of(const fs::path& path) { return testing::mode_of(path); }

  // The error that saving `bytes` to `target` throws; fails the test when none is thrown.
  static AtomicSaveError failure_saving(const fs::path& target, const std::string& bytes) {
    try {
      AtomicFile file(target, 0600);
      file.write(bytes);
      file.commit();
    } catch (const AtomicSaveError& e) {
      return e;
    }
    ADD_FAILURE() << "saved " << target;
    return AtomicSaveError(AtomicSaveStep::kWrite, 0, target);
  }

 private:
  testing::ScratchFolder folder_{"atomic"};
};

TEST_F(AtomicFileTest, TargetKeepsItsOldBytesUntilCommitThenHasTheNewOnesAndTheMode) {
  const mode_t old_umask = ::umask(022);
  const fs::path target = folder() / "ai_settings.json";
  write(target, "old");
  {
    AtomicFile file(target, 0640);
    file.write("new ");
    file.write(std::string(100000, 'x'));
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(file.temporary_path().parent_path(), folder());
    EXPECT_TRUE(is_atomic_temporary_name(path_to_utf8(file.temporary_path().filename())));
    EXPECT_TRUE(fs::exists(file.temporary_path()));
    file.commit();
  }
  ::umask(old_umask);
  EXPECT_EQ(read(target), "new " + std::string(100000, 'x'));
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"ai_settings.json"});
}

TEST_F(AtomicFileTest, DroppedBeforeCommitLeavesTheTargetAndNoTemporary) {
  const fs::path target = folder() / "a.xlsx";
  write(target, "old");
  {
    AtomicFile file(target, 0600);
    file.write("new");
  }
  { AtomicFile file(folder() / "never.xlsx", 0600); }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"a.xlsx"});
}

TEST_F(AtomicFileTest, TwoSavesAtOnceUseTwoTemporaries) {
  const fs::path target = folder() / "a";
  AtomicFile first(target, 0600);
  AtomicFile second(target, 0600);
  EXPECT_NE(first.temporary_path(), second.temporary_path());
  first.write("1");
  second.write("2");
  first.commit();
  second.commit();
  EXPECT_EQ(read(target), "2");
  EXPECT_EQ(names(), std::vector<std::string>{"a"});
}

TEST_F(AtomicFileTest, FileWrittenOrReplacedByPathIsWhatCommitSaves) {
  const fs::path target = folder() / "report.xlsx";
  {
    AtomicFile file(target, 0600);
    write(file.temporary_path(), "rewritten by path");  // as libxlsxwriter does
    file.commit();
  }
  EXPECT_EQ(read(target), "rewritten by path");
  {
    AtomicFile file(target, 0600);
    const fs::path other = folder() / "other";
    write(other, "put in place by a rename");  // as libzip does
    fs::rename(other, file.temporary_path());
    file.commit();
  }
  EXPECT_EQ(read(target), "put in place by a rename");
  EXPECT_EQ(names(), std::vector<std::string>{"report.xlsx"});
}

// Leaving the flush to the system changes only when the bytes reach the disk: what is saved,
// and a failure to save it, are the same.
TEST_F(AtomicFileTest, FlushLeftToTheSystemSavesTheSameAndStillReportsAMissingTemporary) {
  const fs::path target = folder() / "export.xlsx";
  {
    AtomicFile file(target, 0600, AtomicFlush::kBySystem);
    file.write("by write ");
    file.commit();
  }
  EXPECT_EQ(read(target), "by write ");
  {
    AtomicFile file(target, 0600, AtomicFlush::kBySystem);
    write(file.temporary_path(), "rewritten by path");
    file.commit();
  }
  EXPECT_EQ(read(target), "rewritten by path");
  {
    AtomicFile file(target, 0600, AtomicFlush::kBySystem);
    fs::remove(file.temporary_path());  // a writer that failed and removed its file
    try {
      file.commit();
      ADD_FAILURE() << "committed a temporary that is gone";
    } catch (const AtomicSaveError& e) {
      EXPECT_EQ(e.step(), AtomicSaveStep::kCommit);
      EXPECT_EQ(e.error_number(), ENOENT);
    }
  }
  EXPECT_EQ(read(target), "rewritten by path");
  EXPECT_EQ(names(), std::vector<std::string>{"export.xlsx"});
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
  fs::create_symlink(folder() / "nowhere", target);
  AtomicFile file(target, 0600);
  file.write("saved");
  file.commit();
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read(target), "saved");
}

TEST_F(AtomicFileTest, AnyNameTheFolderCanHoldCanBeSaved) {
  const long name_max = ::pathconf(folder().c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 20);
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
  fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  const AtomicSaveError e = failure_saving(folder() / "a.xlsx", "bytes");
  EXPECT_EQ(e.step(), AtomicSaveStep::kCreate);
  EXPECT_EQ(e.failure(), AtomicSaveFailure::kRefused);
  EXPECT_EQ(e.error_number(), EACCES);
  EXPECT_EQ(std::string(e.what()), "Не удалось сохранить файл " +
                                       path_to_utf8(folder() / "a.xlsx") + ": Permission denied");
}

TEST_F(AtomicFileTest, CommitIfAbsentGivesTheNameOnlyToTheFirst) {
  const fs::path target = folder() / "key";
  AtomicFile first(target, 0600);
  AtomicFile second(target, 0600);
  first.write("first");
  second.write("second");
  EXPECT_TRUE(first.commit_if_absent());
  EXPECT_FALSE(second.commit_if_absent());
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(names(), std::vector<std::string>{"key"});
}

TEST_F(AtomicFileTest, UseAfterCommitFailsWithoutTouchingTheTarget) {
  const fs::path target = folder() / "a";
  AtomicFile file(target, 0600);
  file.write("saved");
  file.commit();
  EXPECT_THROW(file.write("more"), AtomicSaveError);
  EXPECT_THROW(file.commit(), AtomicSaveError);
  EXPECT_EQ(read(target), "saved");
}

TEST(AtomicTemporaryName, OnlyTheOneShapeMatches) {
  const std::pair<const char*, bool> cases[] = {
      {".avans-0123456789abcdef.tmp", true},
      {".avans-0123456789ABCDEF.tmp", false},  // upper case is not ours
      {".avans-0123456789abcde.tmp", false},
      {".avans-0123456789abcdef0.tmp", false},
      {".avans-0123456789abcdeg.tmp", false},
      {"avans-0123456789abcdef.tmp", false},
      {".avans-0123456789abcdef.tm", false},
      {".avans-0123456789abcdef.tmp~", false},
      {".ai_settings.json.0123456789abcdef.tmp", false},
      {"", false},
  };
  for (const auto& [name, matches] : cases)
    EXPECT_EQ(is_atomic_temporary_name(name), matches) << name;
}

}  // namespace
}  // namespace avans::platform
