// Test support: a fresh program folder and a fresh home for each test. HOME points at the
// scratch home and the XDG folders are unset, so the key file and the start file land there
// and no test touches a real user's files. Both folders are removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/program_paths.h"
#include "common/record_id.h"

namespace avans {

class ScratchUser : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("avans-shell-" + new_record_id());
    std::filesystem::create_directories(program_folder());
    std::filesystem::create_directories(home());
    setenv("HOME", home().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    set_program_folder(program_folder());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path program_folder() const { return root_ / "program"; }
  std::filesystem::path home() const { return root_ / "home"; }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static unsigned mode_of(const std::filesystem::path& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace avans
