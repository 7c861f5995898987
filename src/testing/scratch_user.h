// Test support: a fresh program folder and a fresh home for each test. HOME points at the
// scratch home and the XDG folders are unset (USERPROFILE, APPDATA and LOCALAPPDATA on
// Windows: testing/user_variables.h), so the key file, the start file and the exports
// land there and no test touches a real user's files. The program folder is made current with
// set_program_folder; the environment is given back and both folders removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/scoped_env.h"
#include "testing/scratch_folder.h"

namespace avans::testing {

class ScratchUser : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path program_folder() const { return root_.path() / "program"; }
  std::filesystem::path home() const { return root_.path() / "home"; }

 private:
  ScratchFolder root_{"user"};
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
};

}  // namespace avans::testing
