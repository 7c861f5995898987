/*
 * Checks on real files in a scratch home what remove_leftovers deletes and what it leaves alone.
 * Each test lays out files and folders, moves their change times back with age() where they should
 * count as old, runs the cleaning and looks at what still exists. Between them the tests vary
 * name, kind, place and age, symbolic links, marks held by a live process, and the lock link
 * inside a browser profile. Ageing has to follow the last write to a file or folder, because
 * writing renews its time.
 */
#include "shell/leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "platform/files.h"
#include "shell/start_file.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// The digits are lower case, as the cleaning expects; kHex32 doubles them to 32. Names built from
// these fit a pattern unless a case spoils them on purpose.
const std::string kHex16 = "0123456789abcdef";
const std::string kHex32 = kHex16 + kHex16;

// Gives every test the same four folders and the places value that names them, with helpers that
// create entries already old enough to be removed.
class Leftovers : public testing::ScratchUser {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the folders created next are built on the home and
    // program folders.
    ScratchUser::SetUp();
    for (const fs::path& dir : {cache(), config(), uploads(), downloads()})
      fs::create_directories(dir);
  }

  fs::path cache() const { return home() / ".cache" / "avans"; }
  fs::path config() const { return home() / ".config" / "avans"; }
  fs::path uploads() const { return program_folder() / "uploads"; }
  fs::path downloads() const { return home() / "Downloads"; }

  // The program folder stands in three roles: it holds the settings file, is the second export
  // folder, and is searched for .avans- temporaries. The cache and uploads are not in the last
  // list, which is why .avans- names there must stay.
  LeftoverPlaces places() const {
    return {cache(),
            {program_folder() / "ai_settings.json", config() / "key"},
            uploads(),
            {downloads(), program_folder()},
            {program_folder(), config(), downloads()}};
  }

  // Sets the last change of `path` itself (not of what a link names) two minutes back.
  static void age(const fs::path& path) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    // 120 seconds is past the age at which an entry counts as left over, while one written during
    // the test is still too young. Access and change time get the same value.
    times[0].tv_sec -= 120;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  // An old profile folder with something inside, as Chrome leaves one.
  fs::path old_profile(const std::string& name) {
    const fs::path profile = cache() / name;
    fs::create_directories(profile / "Default");
    write_file(profile / "Default" / "Preferences", "{}");
    // Aged last, because creating Default renews the folder's own time. The contents keep their
    // fresh times, yet such a profile is expected to go, so the age of the folder itself decides.
    age(profile);
    return profile;
  }

  // Returns the path so that a test can create the file and name it in one expression.
  fs::path old_file(const fs::path& path) {
    write_file(path, "x");
    age(path);
    return path;
  }
};

// Lays out every case first and cleans once, so a wrong match on one name cannot hide behind
// another run. Names that differ only in letter case need a file system that tells them apart.
TEST_F(Leftovers, OnlyOurOwnNamesAndKindsGo) {
  // `folder` says what kind of entry to create at the path, `removed` whether the cleaning should
  // take it.
  struct Case {
    fs::path path;
    bool folder;
    bool removed;
  };
  // The first group fits the patterns; the kept ones mostly miss by one detail. A start file with
  // 15 digits instead of 16 stays, as does a profile with five or seven characters after the dash
  // instead of six. An upload may have no extension at all, but a bare trailing dot keeps it.
  const std::vector<Case> cases = {
      {cache() / ("start-" + kHex16 + ".html"), false, true},
      {cache() / "profile-Ab3xY9", true, true},
      {program_folder() / (".ai_settings.json." + kHex16 + ".tmp"), false, true},
      {config() / (".key." + kHex16 + ".tmp"), false, true},
      {uploads() / (kHex32 + ".jpg"), false, true},
      {uploads() / (kHex32 + ".фото"), false, true},
      {uploads() / kHex32, false, true},
      {downloads() / ("." + kHex32 + ".xlsx.tmp"), false, true},
      {program_folder() / ("." + kHex32 + ".xlsx.tmp"), false, true},  // the fallback folder
      {program_folder() / (".avans-" + kHex16 + ".tmp"), false, true},
      {config() / (".avans-" + kHex16 + ".tmp"), false, true},
      {downloads() / (".avans-" + kHex16 + ".tmp"), false, true},

      {cache() / "start-0123456789ABCDEF.html", false, false},  // ours are lower case
      {cache() / "start-0123456789abcde.html", false, false},
      {cache() / ("start-" + kHex16 + ".html.bak"), false, false},
      {cache() / "start-fedcba9876543210.html", true, false},  // a folder is no start file
      {cache() / "profile-Ab3xY", true, false},
      {cache() / "profile-Ab3xY9z", true, false},
      {cache() / "profile-Ab3x-9", true, false},
      {cache() / "profile-notes1", false, false},  // a profile is a folder
      {cache() / "notes.txt", false, false},
      {program_folder() / "ai_settings.json", false, false},
      {program_folder() / ".ai_settings.json.tmp", false, false},
      {program_folder() / (".ai_settings.json." + kHex16 + ".tmp.old"), false, false},
      {program_folder() / (".receipts.db." + kHex16 + ".tmp"), false, false},
      {config() / "key", false, false},
      {uploads() / "receipt.jpg", false, false},
      {uploads() / (kHex32 + ".jpg.bak"), false, false},
      {uploads() / (kHex32 + "."), false, false},
      {uploads() / ("0123456789ABCDEF" + kHex16 + ".jpg"), false, false},
      {uploads() / (kHex32 + "0.jpg"), false, false},
      {uploads() / (kHex32 + ".d"), true, false},  // the intake writes files only
      {downloads() / (kHex32 + ".xlsx.tmp"), false, false},
      {downloads() / ("." + kHex32 + ".xlsx"), false, false},
      {downloads() / path_from_utf8("АО-1_7_20240501.xlsx"), false, false},
      {home() / ("." + kHex32 + ".xlsx.tmp"), false, false},  // not a place of ours
      {home() / (".avans-" + kHex16 + ".tmp"), false, false},
      {uploads() / (".avans-" + kHex16 + ".tmp"), false, false},
      {cache() / (".avans-" + kHex16 + ".tmp"), false, false},
      {downloads() / ".avans-0123456789ABCDEF.tmp", false, false},
      {downloads() / ".avans-fedcba9876543210.tmp", true, false},  // saves write files only
  };
  for (const Case& c : cases) {
    if (c.folder) {
      // The inner folder makes the entry non-empty, so a removable profile has to go with its
      // contents. It is created before ageing, as it renews the outer folder's time.
      fs::create_directories(c.path / "inside");
      age(c.path);
    } else {
      old_file(c.path);
    }
  }
  remove_leftovers(places());
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
}

// Every name here fits a pattern, so only youth or being a link can save an entry. The second
// cleaning proves it for the young ones: nothing but their age changes, and they go.
TEST_F(Leftovers, YoungFilesAndLinksStay) {
  const std::vector<fs::path> young = {
      cache() / ("start-" + kHex16 + ".html"),
      program_folder() / (".ai_settings.json." + kHex16 + ".tmp"), uploads() / (kHex32 + ".png"),
      downloads() / ("." + kHex32 + ".xlsx.tmp"), downloads() / (".avans-" + kHex16 + ".tmp")};
  for (const fs::path& path : young) write_file(path, "x");
  fs::create_directories(cache() / "profile-young1");

  // Links with our names lead elsewhere: neither the link nor what it names is ours.
  const fs::path elsewhere = home() / "elsewhere";
  fs::create_directories(elsewhere / "kept");
  write_file(elsewhere / "photo.jpg", "x");
  // "linked" has the six characters of a profile name, so the name alone would match.
  fs::create_directory_symlink(elsewhere, cache() / "profile-linked");
  fs::create_symlink(elsewhere / "photo.jpg", uploads() / (kHex32 + ".jpg"));
  // The links themselves are made old, so that their age cannot be the reason they stay.
  age(cache() / "profile-linked");
  age(uploads() / (kHex32 + ".jpg"));

  remove_leftovers(places());
  for (const fs::path& path : young) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(cache() / "profile-young1"));
  // is_symlink looks at the link itself, whereas exists would follow it to its target.
  EXPECT_TRUE(fs::is_symlink(cache() / "profile-linked"));
  EXPECT_TRUE(fs::is_symlink(uploads() / (kHex32 + ".jpg")));
  EXPECT_TRUE(fs::exists(elsewhere / "kept"));
  EXPECT_TRUE(fs::exists(elsewhere / "photo.jpg"));

  // The same files, once old, go.
  for (const fs::path& path : young) age(path);
  age(cache() / "profile-young1");
  remove_leftovers(places());
  for (const fs::path& path : young) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(cache() / "profile-young1"));
}

// The places start-up passes: the settings' and the key's folders and every export folder.
TEST_F(Leftovers, ProgramPlacesCoverEveryFolderThatSavesWhole) {
  // The files are created while the list is being built, one for each folder and naming pattern.
  const std::vector<fs::path> temporaries = {
      old_file(program_folder() / (".avans-" + kHex16 + ".tmp")),
      old_file(config() / (".avans-" + kHex16 + ".tmp")),
      old_file(downloads() / (".avans-" + kHex16 + ".tmp")),
      old_file(program_folder() / (".ai_settings.json." + kHex16 + ".tmp")),
      old_file(config() / (".key." + kHex16 + ".tmp")),
      old_file(downloads() / ("." + kHex32 + ".xlsx.tmp")),
  };
  // The home folder itself is no place of the program, so the same name and age must survive
  // there.
  const fs::path elsewhere = old_file(home() / (".avans-" + kHex16 + ".tmp"));
  // Only the export folders are passed in; the settings' and the key's folders must be added by
  // program_leftover_places, or the temporaries in config() would stay.
  remove_leftovers(program_leftover_places({program_folder(), downloads()}));
  for (const fs::path& path : temporaries) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(elsewhere));
}

// Both entries are old and well named, so the marks alone protect them. The same cleaning runs
// twice, with the marks and after them.
TEST_F(Leftovers, WhatARunningProgramHoldsStays) {
  const fs::path start = old_file(cache() / ("start-" + kHex16 + ".html"));
  const fs::path profile = old_profile("profile-held01");
  {
    // The marks last until the end of this block. They are held by the process that cleans, so a
    // hold must be noticed even when it is its own.
    const platform::InUseMark start_lock(start), profile_lock(profile);
    remove_leftovers(places());
    EXPECT_TRUE(fs::exists(start));
    EXPECT_TRUE(fs::exists(profile / "Default" / "Preferences"));
  }
  remove_leftovers(places());  // the program that held them has ended
  EXPECT_FALSE(fs::exists(start));
  EXPECT_FALSE(fs::exists(profile));
}

TEST_F(Leftovers, TheWindowsOwnStartFileIsHeldWhileItLives) {
  const StartFile start("http://127.0.0.1:8000/index_av.html#token=ab");
  // Without ageing, the file would stay for being young and the test would not show that StartFile
  // holds it.
  age(start.path());
  remove_leftovers(places());
  EXPECT_TRUE(fs::exists(start.path()));
}

// A browser that outlived its killed program still runs on its profile.
TEST_F(Leftovers, AProfileOfARunningBrowserStays) {
  // The last byte stays zero, because gethostname need not terminate a name it has to cut.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  // Gets the id of a process that is certainly over. The child leaves by _exit, which skips the
  // exit handlers and output buffers copied from the test; the parent then waits for it, as an
  // unreaped child would still count as existing.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);

  // `mark` is the text the lock link points to: a host name, a dash and a process id.
  struct Case {
    std::string mark;
    bool removed;
  };
  const std::vector<Case> cases = {
      {std::string(host) + "-" + std::to_string(::getpid()), false},  // running: this test
      {"another-host.example-" + std::to_string(::getpid()), false},  // cannot tell: stays
      {std::string(host) + "-" + std::to_string(ended), true},
  };
  std::vector<fs::path> profiles;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path profile = old_profile("profile-chrom" + std::to_string(i));
    // The link's target need not exist; its text carries the mark. Adding it renews the profile's
    // time, hence the second ageing.
    fs::create_symlink(cases[i].mark, profile / "SingletonLock");
    age(profile);
    profiles.push_back(profile);
  }
  remove_leftovers(places());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(fs::exists(profiles[i]), !cases[i].removed) << cases[i].mark;
}

}  // namespace
}  // namespace avans::shell
