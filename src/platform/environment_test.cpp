#include "platform/environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/utf8_path.h"
#include "platform/xdg_user_dirs.h"
#include "testing/fake_environment.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::FakeEnvironment;

// One table for the rule every folder of the user's is found by: $HOME and the XDG variables
// count only when absolute; the account's home stands in for a missing or relative $HOME.
TEST(UserFolders, FollowOneRuleForHomeAndXdg) {
  struct Case {
    std::optional<std::string> home, account, config_home, cache_home;
    std::optional<fs::path> expected_home;  // nothing: no home folder can be found
    fs::path expected_config, expected_cache;
  } cases[] = {
      {"/h", "/acct", {}, {}, "/h", "/h/.config/avans", "/h/.cache/avans"},
      {"", "/acct", {}, {}, "/acct", "/acct/.config/avans", "/acct/.cache/avans"},
      {{}, "/acct", {}, {}, "/acct", "/acct/.config/avans", "/acct/.cache/avans"},
      {"relative/home", "/acct", {}, {}, "/acct", "/acct/.config/avans", "/acct/.cache/avans"},
      {"/h", "/acct", "/cfg", "/cch", "/h", "/cfg/avans", "/cch/avans"},
      {"/h", {}, "cfg", "", "/h", "/h/.config/avans", "/h/.cache/avans"},
      {{}, "relative", "/cfg", "/cch", {}, "/cfg/avans", "/cch/avans"},
      {{}, {}, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    FakeEnvironment environment;
    environment.set("HOME", c.home);
    environment.set("XDG_CONFIG_HOME", c.config_home);
    environment.set("XDG_CACHE_HOME", c.cache_home);
    if (c.account) environment.set_account_home(path_from_utf8(*c.account));
    const std::string label = c.home.value_or("(unset)") + " " + c.account.value_or("(none)");
    if (c.expected_home) {
      EXPECT_EQ(home_folder(), *c.expected_home) << label;
    } else {
      EXPECT_THROW(home_folder(), std::runtime_error) << label;
    }
    if (c.expected_config.empty()) {
      EXPECT_THROW(user_config_folder(), std::runtime_error) << label;
      EXPECT_THROW(user_cache_folder(), std::runtime_error) << label;
      EXPECT_EQ(downloads_folder(), std::nullopt) << label;
    } else {
      EXPECT_EQ(user_config_folder(), c.expected_config) << label;
      EXPECT_EQ(user_cache_folder(), c.expected_cache) << label;
    }
  }
}

TEST(UserFolders, TheProcessEnvironmentIsInForceWithoutAFake) {
  const std::optional<std::string> home = process_variable("HOME");
  if (home && path_from_utf8(*home).is_absolute()) {
    EXPECT_EQ(home_folder(), path_from_utf8(*home));
  }
  {
    FakeEnvironment fake;
    fake.set("HOME", "/elsewhere");
    EXPECT_EQ(home_folder(), "/elsewhere");
  }
  EXPECT_EQ(variable("HOME"), home);  // the fake is gone with its scope
}

class DownloadsFolder : public ::testing::Test {
 protected:
  DownloadsFolder() {
    fs::create_directories(home_);
    environment_.set("HOME", path_to_utf8(home_));
  }

  void write_user_dirs(const fs::path& config_home, const std::string& text) {
    fs::create_directories(config_home);
    std::ofstream(config_home / "user-dirs.dirs") << text;
  }

  avans::testing::ScratchFolder root_{"downloads"};
  fs::path home_ = root_ / "home";
  FakeEnvironment environment_;
};

TEST_F(DownloadsFolder, IsNoneWithoutAFolder) { EXPECT_EQ(downloads_folder(), std::nullopt); }

TEST_F(DownloadsFolder, IsDownloadsUnderHome) {
  fs::create_directories(home_ / "Downloads");
  EXPECT_EQ(downloads_folder(), home_ / "Downloads");
}

TEST_F(DownloadsFolder, PrefersTheXdgFolderWhenItExists) {
  fs::create_directories(home_ / "Downloads");
  write_user_dirs(home_ / ".config",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
  // Named but missing: Downloads is still used.
  EXPECT_EQ(downloads_folder(), home_ / "Downloads");
  fs::create_directories(home_ / path_from_utf8("Загрузки"));
  EXPECT_EQ(downloads_folder(), home_ / path_from_utf8("Загрузки"));
}

TEST_F(DownloadsFolder, ReadsUserDirsUnderXdgConfigHome) {
  const fs::path config_home = root_ / "config";
  environment_.set("XDG_CONFIG_HOME", path_to_utf8(config_home));
  fs::create_directories(home_ / path_from_utf8("Загрузки"));
  // The file under ~/.config is not the one in force.
  write_user_dirs(home_ / ".config", "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
  EXPECT_EQ(downloads_folder(), std::nullopt);
  write_user_dirs(config_home, "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
  EXPECT_EQ(downloads_folder(), home_ / path_from_utf8("Загрузки"));
}

TEST_F(DownloadsFolder, IgnoresARelativeHome) {
  fs::create_directories(home_ / "Downloads");
  environment_.set("HOME", "home");
  const fs::path cwd = fs::current_path();
  fs::current_path(root_.path());  // where a relative $HOME would have found home/Downloads
  const std::optional<fs::path> found = downloads_folder();
  fs::current_path(cwd);
  EXPECT_EQ(found, std::nullopt);
}

TEST(XdgDownloadDir, ParsesTheUserDirsFile) {
  const fs::path home = "/home/u";
  struct Case {
    const char* text;
    std::optional<fs::path> expected;
  } cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n", home / path_from_utf8("Загрузки")},
      {"  XDG_DOWNLOAD_DIR = \"/srv/in box\"", path_from_utf8("/srv/in box")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"", home / "a\"b"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/one\"\nXDG_DOWNLOAD_DIR=\"$HOME/two\"", home / "two"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},  // the home folder itself: disabled
      {"XDG_DOWNLOAD_DIR=\"relative\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/unterminated", std::nullopt},
      {"# XDG_DOWNLOAD_DIR=\"$HOME/x\"", std::nullopt},
      {"XDG_DOWNLOAD_DIRS=\"$HOME/x\"", std::nullopt},
      {"XDG_MUSIC_DIR=\"$HOME/Музыка\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xdg_download_dir(c.text, home), c.expected) << c.text;
  }
}

TEST(ProgramFolder, NamesEveryFileUnderTheResolvedFolder) {
  const avans::testing::ScratchFolder root("program-folder");
  fs::create_directories(root / "real");
  fs::create_directory_symlink(root / "real", root / "link");
  set_program_folder(root / "link");
  const fs::path real = fs::canonical(root / "real");
  EXPECT_EQ(program_paths().base_dir, real);
  EXPECT_EQ(program_paths().db_path, real / "receipts.db");
  EXPECT_EQ(program_paths().image_dir, real / "receipt_images");
}

}  // namespace
}  // namespace avans::platform
