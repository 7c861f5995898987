/*
 * Checks which folder export_folder picks, using a scratch home and program folder and environment
 * variables set for each test. The cases climb the order of preference: program folder, Downloads,
 * then the folder named in user-dirs.dirs. A last table feeds text straight to xdg_download_dir,
 * which needs no folders on disk.
 */
#include "export/export_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/program_paths.h"
#include "testing/scoped_env.h"
#include "testing/scratch_folder.h"

namespace avans {
namespace {
namespace fs = std::filesystem;

using testing::ScopedEnv;

// Gives each test its own home and program folder under one scratch root. Neither holds a download
// folder at first, so a test creates just the ones it is about.
class ExportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_);
    fs::create_directories(program_);
    set_program_folder(program_);
  }

  void write_user_dirs(const fs::path& config_home, const std::string& text) {
    fs::create_directories(config_home);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // export_folder reads it.
    std::ofstream(config_home / "user-dirs.dirs") << text;
  }

  // Must stay above home_ and program_: members are initialised in declaration order, and both
  // paths are built from it.
  testing::ScratchFolder root_{"export-folder"};
  fs::path home_ = root_ / "home", program_ = root_ / "program";
};

TEST_F(ExportFolderTest, FallsBackToTheProgramFolderWithoutDownloads) {
  ScopedEnv home("HOME", home_.string());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(export_folder(), program_paths().base_dir);
}

TEST_F(ExportFolderTest, UsesDownloadsUnderHome) {
  ScopedEnv home("HOME", home_.string());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  fs::create_directories(home_ / "Downloads");
  EXPECT_EQ(export_folder(), home_ / "Downloads");
}

TEST_F(ExportFolderTest, XdgDownloadFolderComesFirstWhenItExists) {
  ScopedEnv home("HOME", home_.string());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  fs::create_directories(home_ / "Downloads");
  write_user_dirs(home_ / ".config",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
  // Named but missing: Downloads is still used.
  EXPECT_EQ(export_folder(), home_ / "Downloads");
  // The settings file stays as it was; creating the folder it names is enough to change the next
  // answer.
  fs::create_directories(home_ / "Загрузки");
  EXPECT_EQ(export_folder(), home_ / "Загрузки");
}

TEST_F(ExportFolderTest, HonoursXdgConfigHome) {
  const fs::path config_home = root_ / "config";
  ScopedEnv home("HOME", home_.string());
  ScopedEnv config("XDG_CONFIG_HOME", config_home.string());
  // Exists from the start, so the first check below can fall back only because the file under
  // ~/.config is ignored, not because the folder is missing.
  fs::create_directories(home_ / "Загрузки");
  // The file under ~/.config is not the one in force.
  write_user_dirs(home_ / ".config", "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
  EXPECT_EQ(export_folder(), program_paths().base_dir);
  write_user_dirs(config_home, "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
  EXPECT_EQ(export_folder(), home_ / "Загрузки");
}

// The value must be quoted, closed and either absolute or under $HOME/. Spaces around the name and
// the equals sign are skipped, and \" inside the value becomes a plain quote. XDG_DOWNLOAD_DIRS is
// refused because an S follows the key where the equals sign should come.
TEST(XdgDownloadDir, ParsesTheUserDirsFile) {
  const fs::path home = "/home/u";
  struct Case {
    const char* text;
    std::optional<fs::path> expected;
  } cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n", home / "Загрузки"},
      {"  XDG_DOWNLOAD_DIR = \"/srv/in box\"", fs::path("/srv/in box")},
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

}  // namespace
}  // namespace avans
