/*
 * Runs the promises of AtomicFile that hold on every platform: dropping, concurrent saves, writers
 * that go by path, the flush choice and use after commit. The tests share the fixture's scratch
 * folder helpers and compare the target's bytes and the folder's listing after each sequence. A
 * last table checks the name matcher by itself, without touching the disk.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8_path.h"
#include "platform/atomic_file_test.h"
#include "platform/files.h"

namespace avans::platform {
namespace {

// Covers a drop after a write over an existing target and a drop with nothing written, where the
// constructor has already created a temporary that the destructor must remove.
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
  // Distinct names keep the two writers' bytes apart; the later commit then simply replaces the
  // earlier result, so "2" remains.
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
    // write() is never called on these objects, so the saved bytes can only come from whatever
    // file holds the temporary's name at commit.
    AtomicFile file(target, 0600);
    write(file.temporary_path(), "rewritten by path");  // as libxlsxwriter does
    file.commit();
  }
  EXPECT_EQ(read(target), "rewritten by path");
  {
    AtomicFile file(target, 0600);
    const fs::path other = folder() / "other";
    write(other, "put in place by a rename");  // as libzip does
    // After this rename a descriptor opened by the constructor would still refer to the displaced
    // file, which is why commit() must go by the name.
    ASSERT_EQ(rename_file(other, file.temporary_path()), 0);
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
    // With kBySystem the flush by path is skipped, so the loss shows only when the name is moved:
    // step kCommit, not kWrite.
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

TEST_F(AtomicFileTest, UseAfterCommitFailsWithoutTouchingTheTarget) {
  const fs::path target = folder() / "a";
  AtomicFile file(target, 0600);
  file.write("saved");
  file.commit();
  // A finished object has no descriptor and an empty temporary path, so both calls end in EBADF.
  // The text must not be empty: write() with no bytes skips its loop and returns without throwing.
  EXPECT_THROW(file.write("more"), AtomicSaveError);
  EXPECT_THROW(file.commit(), AtomicSaveError);
  EXPECT_EQ(read(target), "saved");
}

TEST(AtomicTemporaryName, OnlyTheOneShapeMatches) {
  // Nearly every false case breaks one part of the shape: 15 or 17 digits instead of 16, a "g"
  // among them, a lost dot, a cut or extended ending. Strictness matters because start-up deletes
  // what matches, and a loose match could take a user's file.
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
