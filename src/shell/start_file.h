// The start file: a small page in the user's private cache folder, readable by the user alone
// (mode 0600), that sends the window on to the page address with the launch token. The browser
// is opened on this file rather than on the address itself because a process command line is
// readable by every local user, and the token must not be. The file holds the full address.
// The file is removed when the object goes; while it lives, it is marked in use (see
// shell/leftovers.h), so that another start never takes it for a leftover.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"

namespace avans::shell {

class StartFile {
 public:
  // Writes the file for `target_url` (which must need no HTML escaping: an http address of
  // our own). Throws std::runtime_error when the folder or the file cannot be made.
  explicit StartFile(const std::string& target_url);
  ~StartFile();
  StartFile(const StartFile&) = delete;
  StartFile& operator=(const StartFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // file:// address of the file, percent-encoded, for the browser's --app switch.
  std::string url() const;

 private:
  std::filesystem::path path_;
  std::unique_ptr<platform::InUseMark> lock_;
};

// "file://" followed by the absolute `path` with every byte outside the unreserved characters
// and "/" percent-encoded.
std::string file_url(const std::filesystem::path& path);

}  // namespace avans::shell
