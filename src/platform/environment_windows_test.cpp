// The Windows forms of the folder rules' tests: the profile and AppData folders in place of
// HOME and the XDG ones, and variables read in UTF-16.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "testing/fake_environment.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::FakeEnvironment;

TEST(UserFolders, FollowOneRuleForTheProfileAndAppData) {
  struct Case {
    std::optional<std::string> profile, account, roaming, local;
    std::optional<fs::path> expected_home;  // nothing: no home folder can be found
    fs::path expected_config, expected_cache;
  } cases[] = {
      {"C:\\Users\\u",
       "C:\\acct",
       {},
       {},
       "C:\\Users\\u",
       "C:\\Users\\u\\AppData\\Roaming\\avans",
       "C:\\Users\\u\\AppData\\Local\\avans"},
      {"",
       "C:\\acct",
       {},
       {},
       "C:\\acct",
       "C:\\acct\\AppData\\Roaming\\avans",
       "C:\\acct\\AppData\\Local\\avans"},
      {"relative",
       "C:\\acct",
       {},
       {},
       "C:\\acct",
       "C:\\acct\\AppData\\Roaming\\avans",
       "C:\\acct\\AppData\\Local\\avans"},
      {"C:\\Users\\u",
       {},
       "D:\\Роуминг",
       "D:\\Local",
       "C:\\Users\\u",
       fs::path(u8"D:\\Роуминг\\avans"),
       "D:\\Local\\avans"},
      {"C:\\Users\\u",
       {},
       "roaming",
       "",
       "C:\\Users\\u",
       "C:\\Users\\u\\AppData\\Roaming\\avans",
       "C:\\Users\\u\\AppData\\Local\\avans"},
      {{}, {}, "D:\\r", "D:\\l", {}, "D:\\r\\avans", "D:\\l\\avans"},
      {{}, {}, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    FakeEnvironment environment;
    environment.set("USERPROFILE", c.profile);
    environment.set("APPDATA", c.roaming);
    environment.set("LOCALAPPDATA", c.local);
    if (c.account) environment.set_account_home(fs::path(*c.account));
    const std::string label = c.profile.value_or("(unset)") + " " + c.account.value_or("(none)");
    if (c.expected_home) {
      EXPECT_EQ(home_folder(), *c.expected_home) << label;
    } else {
      EXPECT_THROW(home_folder(), std::runtime_error) << label;
    }
    if (c.expected_config.empty()) {
      EXPECT_THROW(user_config_folder(), std::runtime_error) << label;
      EXPECT_EQ(downloads_folder(), std::nullopt) << label;
    } else {
      EXPECT_EQ(user_config_folder(), c.expected_config) << label;
      EXPECT_EQ(user_cache_folder(), c.expected_cache) << label;
    }
  }
}

// A fresh profile folder (a tool's or a test's) has its own Downloads, when it has one.
TEST(UserFolders, DownloadsIsTheFolderUnderTheProfileInForce) {
  const avans::testing::ScratchFolder root("downloads");
  FakeEnvironment environment;
  const std::u8string profile = root.path().u8string();
  environment.set("USERPROFILE", std::string(profile.begin(), profile.end()));
  EXPECT_EQ(downloads_folder(), std::nullopt);
  fs::create_directory(root / "Downloads");
  EXPECT_EQ(downloads_folder(), root / "Downloads");
}

// The system keeps variables in UTF-16; read through the narrow code page a Cyrillic value
// would come back as question marks.
TEST(ProcessVariables, AreReadAsUtf8) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"AVANS_TEST_VARIABLE", L"Загрузки"));
  EXPECT_EQ(process_variable("AVANS_TEST_VARIABLE"), "Загрузки");
  ASSERT_TRUE(SetEnvironmentVariableW(L"AVANS_TEST_VARIABLE", L""));
  EXPECT_EQ(process_variable("AVANS_TEST_VARIABLE"), "");
  ASSERT_TRUE(SetEnvironmentVariableW(L"AVANS_TEST_VARIABLE", nullptr));
  EXPECT_EQ(process_variable("AVANS_TEST_VARIABLE"), std::nullopt);
  const std::string long_value(5000, 'v');
  ASSERT_TRUE(SetEnvironmentVariableW(L"AVANS_TEST_VARIABLE", std::wstring(5000, L'v').c_str()));
  EXPECT_EQ(process_variable("AVANS_TEST_VARIABLE"), long_value);
  SetEnvironmentVariableW(L"AVANS_TEST_VARIABLE", nullptr);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  const fs::path folder = running_program_folder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(fs::exists(folder / "platform_test.exe")) << folder;
}

}  // namespace
}  // namespace avans::platform
