#include "exports/export_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "testing/fake_environment.h"
#include "testing/scratch_folder.h"

namespace avans::exports {
namespace {
namespace fs = std::filesystem;

// How the download folder is found is the environment's (platform/environment_test.cpp); here
// only what the export does without one.
TEST(ExportFolder, IsTheDownloadFolderElseTheProgramFolder) {
  const testing::ScratchFolder root("export-folder");
  fs::create_directories(root / "home");
  fs::create_directories(root / "program");
  platform::set_program_folder(root / "program");
  testing::FakeEnvironment environment;
  environment.set("HOME", path_to_utf8(root / "home"));
  EXPECT_EQ(export_folder(), platform::program_paths().base_dir);
  fs::create_directories(root / "home" / "Downloads");
  EXPECT_EQ(export_folder(), root / "home" / "Downloads");
  environment.set("HOME", std::nullopt);  // and no account home either: no home at all
  EXPECT_EQ(export_folder(), platform::program_paths().base_dir);
}

}  // namespace
}  // namespace avans::exports
