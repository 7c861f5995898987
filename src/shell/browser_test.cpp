#include "shell/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/record_id.h"

namespace avans {
namespace {

namespace fs = std::filesystem;

const std::vector<fs::path> kNoWellKnown;

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("avans-browser-" + new_record_id());
    fs::create_directories(root_);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(root_);
  }

  // An executable script `name` in folder `dir` (under the scratch root) running `body`.
  fs::path script(const std::string& dir, const std::string& name, const std::string& body) {
    const fs::path path = root_ / dir / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path root_;
  std::string saved_path_;
};

TEST_F(BrowserTest, FirstNameThatResolvesWinsOverPathOrder) {
  script("a", "chromium", "");
  const fs::path stable = script("b", "google-chrome-stable", "");
  const std::string path_env = (root_ / "a").string() + ":" + (root_ / "b").string();
  EXPECT_EQ(find_browser(path_env, {}), stable);

  const fs::path chrome = script("c", "google-chrome", "");
  EXPECT_EQ(find_browser(path_env + ":" + (root_ / "c").string(), {}), chrome);
}

TEST_F(BrowserTest, SkipsWhatCannotRunThenTriesWellKnownPaths) {
  fs::create_directories(root_ / "a" / "google-chrome");  // a folder, not a program
  std::ofstream(root_ / "a" / "chromium") << "not executable";
  const fs::path fallback = script("opt", "chrome", "");
  const std::string path_env = "::" + (root_ / "a").string() + ":" + (root_ / "missing").string();
  EXPECT_EQ(find_browser(path_env, {root_ / "nowhere", fallback}), fallback);
  EXPECT_EQ(find_browser(path_env, {root_ / "nowhere"}), std::nullopt);
  EXPECT_EQ(find_browser("", {}), std::nullopt);
}

TEST_F(BrowserTest, RunsTheBrowserWithTheArgumentsAndWaitsForIt) {
  const fs::path out = root_ / "args";
  script("bin", "google-chrome", "sleep 0.3; printf '%s\\n' \"$@\" > " + out.string());
  setenv("PATH", (root_ / "bin").c_str(), 1);
  SystemBrowser(kNoWellKnown).run({"--one", "two words", "--three=3"});
  EXPECT_EQ(read(out), "--one\ntwo words\n--three=3\n");  // written before run() returned
}

TEST_F(BrowserTest, FailureStatusOrNoBrowserFailsAndAKilledWindowDoesNot) {
  setenv("PATH", (root_ / "bin").c_str(), 1);
  EXPECT_THROW(SystemBrowser(kNoWellKnown).run({}), std::runtime_error);  // nothing to find

  script("bin", "google-chrome", "exit 3");
  EXPECT_THROW(SystemBrowser(kNoWellKnown).run({}), std::runtime_error);

  script("bin", "google-chrome", "kill -TERM $$; sleep 5");
  EXPECT_NO_THROW(SystemBrowser(kNoWellKnown).run({}));

  script("bin", "google-chrome", "exit 0");
  EXPECT_NO_THROW(SystemBrowser(kNoWellKnown).run({}));
}

}  // namespace
}  // namespace avans
