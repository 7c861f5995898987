// Test support for the atomic file's tests on every platform: a scratch folder, what is in it,
// and the error a save fails with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "platform/atomic_file.h"
#include "testing/scratch_folder.h"

namespace avans::platform {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  const fs::path& folder() const { return folder_.path(); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder()))
      out.push_back(path_to_utf8(entry.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string read(const fs::path& path) { return testing::read_file(path); }
  static void write(const fs::path& path, const std::string& bytes) {
    testing::write_file(path, bytes);
  }
  static unsigned mode_of(const fs::path& path) { return testing::mode_of(path); }

  // The error that saving `bytes` to `target` throws; fails the test when none is thrown.
  static AtomicSaveError failure_saving(const fs::path& target, const std::string& bytes) {
    try {
      AtomicFile file(target, 0600);
      file.write(bytes);
      file.commit();
    } catch (const AtomicSaveError& e) {
      return e;
    }
    ADD_FAILURE() << "saved " << target;
    return AtomicSaveError(AtomicSaveStep::kWrite, 0, target);
  }

 private:
  testing::ScratchFolder folder_{"atomic"};
};

}  // namespace avans::platform
