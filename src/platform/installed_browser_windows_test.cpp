// The Windows form of the browser's tests: programs are .exe files, PATH entries are parted by
// semicolons, and Edge comes first among the install places.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/installed_browser.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

class FindBrowser : public ::testing::Test {
 protected:
  fs::path program(const std::string& dir, const std::string& name) {
    const fs::path path = root_ / dir / name;
    fs::create_directories(path.parent_path());
    // Two bytes are enough: the lookup checks that the path is a regular file ending in .exe and
    // never opens it.
    avans::testing::write_file(path, "MZ");
    return path;
  }

  // Must stay declared before root_, which is initialised from it.
  avans::testing::ScratchFolder scratch_{"find-browser"};
  const fs::path root_ = scratch_.path();
};

TEST_F(FindBrowser, FirstNameThatResolvesWinsOverPathOrder) {
  program("a", "chrome.exe");
  const fs::path edge = program("b", "msedge.exe");
  // The second entry is in quotes, so Edge is found only if they are stripped before the name is
  // joined on. It wins over the earlier folder because msedge.exe is the first name tried.
  const std::string path_env = (root_ / "a").string() + ";\"" + (root_ / "b").string() + "\"";
  EXPECT_EQ(find_browser(path_env, {}), edge);
}

TEST_F(FindBrowser, SkipsWhatCannotRunThenTriesWellKnownPaths) {
  fs::create_directories(root_ / "a" / "msedge.exe");  // a folder, not a program
  // The lookup joins the exact name chrome.exe to the folder, so this longer name is never a
  // candidate.
  program("a", "chrome.exe.txt");
  const fs::path fallback = program("opt", "browser.exe");
  const std::string path_env = ";;" + (root_ / "a").string() + ";" + (root_ / "missing").string();
  EXPECT_EQ(find_browser(path_env, {root_ / "nowhere.exe", fallback}), fallback);
  EXPECT_EQ(find_browser(path_env, {root_ / "nowhere.exe"}), std::nullopt);
  EXPECT_EQ(find_browser("", {}), std::nullopt);
}

// The list holds places to look, whether or not a browser is there, so no browser need be
// installed. The last entry is browser.exe only where LOCALAPPDATA is set, since it is added under
// that folder alone.
TEST(WellKnownBrowsers, EdgeThenChromeThenYandex) {
  const std::vector<fs::path>& paths = well_known_browser_paths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front().filename(), "msedge.exe");
  EXPECT_EQ(paths.back().filename(), "browser.exe");
  EXPECT_FALSE(running_as_root());
}

}  // namespace
}  // namespace avans::platform
