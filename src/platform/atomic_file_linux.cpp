#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/files.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

// The target is there (a link counts, even a dangling one) and we may not write it. A dangling
// link reads as missing to access(), so it is replaced like a missing file.
void refuse_read_only(const fs::path& target) {
  struct stat st {};
  if (::access(target.c_str(), W_OK) == 0 || errno == ENOENT) return;
  const int error = errno;
  // Not there, or out of sight (a folder we may not search): the save itself fails later.
  if (::lstat(target.c_str(), &st) != 0) return;
  throw AtomicSaveError(AtomicSaveStep::kCheck, error, target);
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, FileMode mode, AtomicFlush flush)
    : target_(std::move(target)), flush_(flush) {
  refuse_read_only(target_);
  temporary_ = atomic_temporary_beside(target_);
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd_ < 0) throw AtomicSaveError(AtomicSaveStep::kCreate, errno, target_);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = fd_ < 0 ? -1 : ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = fd_ < 0 ? EBADF : n == 0 ? EIO : errno;
      discard();
      throw AtomicSaveError(AtomicSaveStep::kWrite, error, target_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::flush() {
  int error = 0;
  if (fd_ < 0 && temporary_.empty()) error = EBADF;  // committed or failed already
  // What came through write() is flushed by our descriptor, which sees any write-back error.
  const bool to_disk = flush_ == AtomicFlush::kToDisk;
  if (error == 0 && to_disk && fd_ >= 0 && ::fsync(fd_) != 0) error = errno;
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
  }
  // A writer by path may have put another file at the temporary's name: flush that one too.
  if (error == 0 && to_disk) error = platform::flush_file_to_disk(temporary_);
  if (error != 0) {
    discard();
    throw AtomicSaveError(AtomicSaveStep::kWrite, error, target_);
  }
}

void AtomicFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace avans::platform
