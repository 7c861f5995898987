/*
 * Runs the browser lookup against scratch folders filled with small scripts. The PATH list and the
 * fallback paths are passed in as arguments, so the browsers installed on the test machine play no
 * part. One test sets the order of names against the order of folders, the other mixes unusable
 * entries with a usable fallback.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/utf8_path.h"
#include "platform/installed_browser.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

class FindBrowser : public ::testing::Test {
 protected:
  // An executable script `name` in folder `dir` (under the scratch root).
  fs::path script(const std::string& dir, const std::string& name, const std::string& body) {
    const fs::path path = root_ / dir / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // The lookup passes over a file without the execute right, so the script needs it to count as
    // a program.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // Must stay declared before root_, which is initialised from it.
  avans::testing::ScratchFolder scratch_{"find-browser"};
  const fs::path root_ = scratch_.path();
};

TEST_F(FindBrowser, FirstNameThatResolvesWinsOverPathOrder) {
  script("a", "chromium", "");
  const fs::path stable = script("b", "google-chrome-stable", "");
  const std::string path_env = path_to_utf8(root_ / "a") + ":" + path_to_utf8(root_ / "b");
  EXPECT_EQ(find_browser(path_env, {}), stable);

  // This name stands before google-chrome-stable in the list, so it wins although its folder comes
  // last on PATH.
  const fs::path chrome = script("c", "google-chrome", "");
  EXPECT_EQ(find_browser(path_env + ":" + path_to_utf8(root_ / "c"), {}), chrome);
}

TEST_F(FindBrowser, SkipsWhatCannotRunThenTriesWellKnownPaths) {
  fs::create_directories(root_ / "a" / "google-chrome");  // a folder, not a program
  std::ofstream(root_ / "a" / "chromium") << "not executable";
  const fs::path fallback = script("opt", "chrome", "");
  // The leading "::" makes two empty entries and "missing" names no folder; neither may end the
  // search early.
  const std::string path_env =
      "::" + path_to_utf8(root_ / "a") + ":" + path_to_utf8(root_ / "missing");
  EXPECT_EQ(find_browser(path_env, {root_ / "nowhere", fallback}), fallback);
  EXPECT_EQ(find_browser(path_env, {root_ / "nowhere"}), std::nullopt);
  EXPECT_EQ(find_browser("", {}), std::nullopt);
}

}  // namespace
}  // namespace avans::platform
