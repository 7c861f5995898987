/*
 * Saves and loads the settings through the page's operations in a scratch user's folder, comparing
 * both the answers and the bytes of the file. One test covers the plain round trip, the other a
 * save that cannot reach its place.
 */
#include "shell/operations/settings_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

class SettingsOperations : public testing::ScratchUser {
 protected:
  fs::path settings_path() const { return program_folder() / "ai_settings.json"; }
};

TEST_F(SettingsOperations, SaveAnswersSuccessAndGetAnswersTheLoadedMap) {
  EXPECT_EQ(py_get_settings(), settings::default_settings());
  ASSERT_EQ(py_save_settings(Json{{"ai_provider", "llama"}}), (Json{{"success", true}}));
  // No fiscal check settings were saved before, so nothing is merged in and the file holds just
  // the page's one key.
  EXPECT_EQ(testing::read_file(settings_path()), "{\n  \"ai_provider\": \"llama\"\n}");
  EXPECT_EQ(py_get_settings(), settings::load_settings());
  EXPECT_EQ(py_get_settings()["ai_provider"], "llama");
}

TEST_F(SettingsOperations, FailedSaveAnswersTheMessage) {
  fs::create_directory(settings_path());  // rename cannot put a file over a folder
  const Json result = py_save_settings(Json{{"ai_provider", "llama"}});
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result.begin().key(), "success");
  EXPECT_EQ(result["success"], false);
  // The message must name the file, so the user can tell what could not be written.
  EXPECT_NE(result["error"].get<std::string>().find("ai_settings.json"), std::string::npos);
}

}  // namespace
}  // namespace avans::shell
