// The Windows forms of the atomic file's tests: a read-only file is one with the read-only
// attribute, and the longest name a folder holds is 255 UTF-16 units.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/atomic_file_test.h"

namespace avans::platform {
namespace {

TEST_F(AtomicFileTest, ReadOnlyTargetIsRefusedBeforeAnythingIsWritten) {
  const fs::path target = folder() / "locked.xlsx";
  write(target, "old");
  fs::permissions(target, fs::perms::owner_read);  // the read-only attribute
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
  fs::permissions(target, fs::perms::owner_all);
}

// The longest name is saved, and a Cyrillic one (a name in the narrow code page would not even
// be spelt; wine keeps names in UTF-8 in a file system of 255 bytes a name, so half as long);
// the failures are sorted as on other systems and leave no temporary.
TEST_F(AtomicFileTest, LongestNamesAreSavedAndFailuresAreSorted) {
  for (const std::wstring& name : {std::wstring(255, L'n'), std::wstring(127, L'н')}) {
    {
      AtomicFile file(folder() / name, 0600);
      file.write("x");
      file.commit();
    }
    EXPECT_EQ(read(folder() / name), "x");
    fs::remove(folder() / name);
  }

  fs::create_directory(folder() / "a folder");
  struct Case {
    const char* what;
    fs::path target;
    AtomicSaveStep step;
    AtomicSaveFailure failure;
    int error;
  } cases[] = {
      {"name too long", folder() / std::wstring(256, L'n'), AtomicSaveStep::kCommit,
       AtomicSaveFailure::kNameTooLong, ENAMETOOLONG},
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

TEST_F(AtomicFileTest, CommitIfAbsentGivesTheNameOnlyToTheFirst) {
  const fs::path target = folder() / "key";
  AtomicFile first(target, 0600);
  AtomicFile second(target, 0600);
  first.write("first");
  second.write("second");
  EXPECT_TRUE(first.commit_if_absent());
  EXPECT_FALSE(second.commit_if_absent());
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(names(), std::vector<std::string>{"key"});
}

}  // namespace
}  // namespace avans::platform
