// Test support: a fresh folder under the system's temporary folder for one test, removed with
// everything in it when the object goes, and the small file helpers tests use to look at what
// the program wrote there.
#pragma once

#include <filesystem>
#include <string>

namespace avans::testing {

class ScratchFolder {
 public:
  // The folder is named avans-<label>-<record id>, so a leftover one says which test made it.
  explicit ScratchFolder(const std::string& label = "test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` is UTF-8 text, as every name the tests spell.
  std::filesystem::path operator/(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The whole content of `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Replaces `path` with exactly `bytes`.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// The permission bits of `path` (following a link), as chmod takes them.
unsigned mode_of(const std::filesystem::path& path);

}  // namespace avans::testing
