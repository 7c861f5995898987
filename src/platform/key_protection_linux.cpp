/*
 * Keeps the user's key as plain bytes in one file, and reports it as read only when the file is
 * exactly as long as the caller's buffer. The path is asked for anew in each operation, and the
 * shared object holds no state of its own.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/key_protection.h"
#include "platform/replace_file.h"

namespace avans::platform {
namespace {

// A view of the caller's bytes, not a copy, so no second buffer to wipe is made here.
std::string_view as_text(std::span<const unsigned char> key) {
  return {reinterpret_cast<const char*>(key.data()), key.size()};
}

// A user key file: the user alone may read it, as the folders it is made in are the user's.
class KeyFile : public KeyProtection {
 public:
  bool read(std::span<unsigned char> key) const override {
    const int fd = ::open(key_file_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char extra;
    const ssize_t n = ::read(fd, key.data(), key.size());
    // The extra read must meet the end of the file: five stored bytes fill a four-byte buffer,
    // then yield one more and are refused. The buffer has been written to even then.
    const bool exact = n == static_cast<ssize_t>(key.size()) && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    return exact;
  }

  bool keep_once(std::span<const unsigned char> key) override {
    make_private_folder(key_file_path().parent_path());
    return create_file_once(key_file_path(), as_text(key), 0600);
  }

  void replace(std::span<const unsigned char> key) override {
    replace_file(key_file_path(), as_text(key), 0600);
  }
};

}  // namespace

KeyProtection& user_key_protection() {
  static KeyFile file;
  return file;
}

std::filesystem::path key_file_path() { return user_config_folder() / "key"; }

}  // namespace avans::platform
