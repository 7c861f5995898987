#include "shell/web_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

// The pages are found inside the web folder by the system's own real path, whose parts are
// parted by that system's separator, in a folder of any name; a neighbour whose name starts
// like the folder's is outside it.
TEST(WebFiles, ServesFilesInsideTheFolderWhateverItIsNamed) {
  testing::ScratchFolder scratch("web-files");
  const fs::path web = scratch.path() / path_from_utf8("Программа") / "web";
  fs::create_directories(web / "css");
  testing::write_file(web / "index.html", "<p>Отчёт</p>");
  testing::write_file(web / "css" / "app.css", "p {}");
  testing::write_file(scratch.path() / path_from_utf8("Программа") / "web-secret.txt", "secret");

  const WebFiles files(web);
  const auto index = files.read("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content, "<p>Отчёт</p>");
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  const auto style = files.read("/css/app.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->content, "p {}");
  EXPECT_EQ(style->content_type, "text/css; charset=utf-8");

  for (const char* refused : {"/../web-secret.txt", "/css/../../web-secret.txt", "/missing.html",
                              "/css", "/..\\web-secret.txt"}) {
    EXPECT_FALSE(files.read(refused)) << refused;
  }
}

}  // namespace
}  // namespace avans::shell
