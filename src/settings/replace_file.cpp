/*
 * Both writers fill and flush a scratch file beside the target, then give it the final name: by
 * rename to replace, by link to create once. Sharing one folder keeps both names on one file
 * system, which rename and link need. Errors end in fail, so errno is copied before cleanup can
 * change it.
 */
#include "settings/replace_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace avans {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& target, int error) {
  throw std::runtime_error("Не удалось записать файл " + target.string() + ": " +
                           std::generic_category().message(error == 0 ? EIO : error));
}

// A name no other writer picks, so two saves at the same moment never share a new file.
fs::path scratch_name(const fs::path& target) {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  return target.parent_path() / ("." + target.filename().string() + "." + hex + ".tmp");
}

// A write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at the fifth.
// A zero result sets no errno, so EIO is set for the caller.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes and flushes a new scratch file beside `target` and returns its name.
fs::path write_scratch(const fs::path& target, std::string_view bytes, mode_t mode) {
  if (sodium_init() < 0) fail(target, EIO);
  const fs::path scratch = scratch_name(target);
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) fail(target, errno);
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  // close can report a late write error, but it must not hide an earlier one.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(scratch.c_str());
    fail(target, error);
  }
  return scratch;
}

}  // namespace

void replace_file(const fs::path& target, std::string_view bytes, mode_t mode) {
  // rename checks the folder's permissions, not the old file's, so a read-only target has to be
  // refused here.
  if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) fail(target, errno);
  const fs::path scratch = write_scratch(target, bytes, mode);
  if (::rename(scratch.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(scratch.c_str());
    fail(target, error);
  }
}

bool create_file_once(const fs::path& target, std::string_view bytes, mode_t mode) {
  const fs::path scratch = write_scratch(target, bytes, mode);
  // link fails with EEXIST when the name is taken. After success the data stays under target when
  // the scratch name is removed.
  const bool linked = ::link(scratch.c_str(), target.c_str()) == 0;
  const int error = errno;
  ::unlink(scratch.c_str());
  if (!linked && error != EEXIST) fail(target, error);
  return linked;
}

}  // namespace avans
