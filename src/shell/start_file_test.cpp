#include "shell/start_file.h"

#include <gtest/gtest.h>

#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

class StartFileTest : public testing::ScratchUser {};

// The file holds the launch token: it must not outlive the window, on any system (on Windows
// the mark that shows it in use keeps it open).
TEST_F(StartFileTest, IsWrittenForTheWindowAndGoneOnceTheWindowIsDone) {
  fs::path path;
  {
    const StartFile start("http://127.0.0.1:8000/index_av.html#token=ab");
    path = start.path();
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_NE(testing::read_file(path).find("\"http://127.0.0.1:8000/index_av.html#token=ab\""),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace avans::shell
