/*
 * Checks how xdg_download_dir() turns the text of a user-dirs.dirs file and a home folder into a
 * download folder, or into nothing. One table of texts and expected results runs through a single
 * loop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/utf8_path.h"
#include "platform/xdg_user_dirs.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

// The accepted rows cover $HOME expansion, blanks around the name and the equals sign, an escaped
// quote, and a repeated entry where the last one wins.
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
    // Streaming the text names the failing row, since every row shares this one check.
    EXPECT_EQ(xdg_download_dir(c.text, home), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace avans::platform
