#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::write_file;

TEST(InUseMark, HoldsForItsLifeOnly) {
  const avans::testing::ScratchFolder root_("files");
  const fs::path file = root_ / "marked";
  write_file(file, "");
  EXPECT_FALSE(marked_in_use(file));
  {
    const InUseMark mark(file);
    EXPECT_TRUE(marked_in_use(file));
    const InUseMark second(file);  // marks are shared: another holder may mark it too
    EXPECT_TRUE(marked_in_use(file));
  }
  EXPECT_FALSE(marked_in_use(file));
  // What cannot be opened cannot be told free.
  EXPECT_TRUE(marked_in_use(root_ / "missing"));
}

}  // namespace
}  // namespace avans::platform
