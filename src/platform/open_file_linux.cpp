/*
 * Holds files by bare descriptors and reports failures as errno numbers. A descriptor of -1 stands
 * for no file: failed opens, moves and close() leave it behind, and the destructor skips it. Files
 * are opened close-on-exec, so a program started by exec inherits none of them. FileMapping takes
 * the size and descriptor from an OpenFile, while copy_and_flush borrows two descriptors and
 * leaves both open.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/open_file.h"

namespace avans::platform {

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenFile OpenFile::for_reading(const std::filesystem::path& path, bool follow_link, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
  error = fd < 0 ? errno : 0;
  return OpenFile(fd);
}

OpenFile OpenFile::create_new(const std::filesystem::path& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  error = fd < 0 ? errno : 0;
  return OpenFile(fd);
}

OpenFile OpenFile::duplicate(int& error) const {
  // Both descriptors stand for one open file, hence the shared position; a plain dup would lose
  // the close-on-exec flag.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  error = fd < 0 ? errno : 0;
  return OpenFile(fd);
}

long OpenFile::read_some(char* into, std::size_t size, int& error) {
  for (;;) {
    const ssize_t n = ::read(fd_, into, size);
    if (n < 0 && errno == EINTR) continue;
    error = n < 0 ? errno : 0;
    return static_cast<long>(n);
  }
}

int OpenFile::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fd_ < 0 ? -1 : ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && fd_ >= 0 && errno == EINTR) continue;
    if (n < 0) return fd_ < 0 ? EBADF : errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

long long OpenFile::size(int& error) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = errno;
    return -1;
  }
  error = 0;
  return static_cast<long long>(st.st_size);
}

int OpenFile::make_private() { return ::fchmod(fd_, 0600) == 0 ? 0 : errno; }

int OpenFile::flush_to_disk() { return ::fsync(fd_) == 0 ? 0 : errno; }

// fd_ is given up before the result is known, so after a failed close the destructor cannot close
// a number that may already belong to another file.
int OpenFile::close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

int copy_and_flush(const OpenFile& from, const OpenFile& to) noexcept {
  const int in = from.native(), out = to.native();
  // Explicit offsets make the copy start at 0 and leave both descriptors' own positions unmoved.
  off_t in_at = 0, out_at = 0;
  for (bool kernel_copy = true;;) {
    ssize_t n = -1;
    if (kernel_copy) {
      n = ::copy_file_range(in, &in_at, out, &out_at, std::size_t{1} << 30, 0);
      // Switching to the buffer keeps in_at and out_at, so the copy goes on where the kernel
      // stopped; a lasting error such as EBADF then comes back from pread or pwrite.
      if (n < 0 && errno != EINTR) {
        kernel_copy = false;  // not between these file systems: through a buffer
        continue;
      }
    } else {
      char buffer[1 << 16];
      n = ::pread(in, buffer, sizeof buffer, in_at);
      for (ssize_t done = 0; n > 0 && done < n;) {
        const ssize_t w = ::pwrite(out, buffer + done, static_cast<std::size_t>(n - done), out_at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w == 0 ? EIO : errno;
        done += w;
        out_at += w;
      }
      if (n > 0) in_at += n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
  }
  return ::fsync(out) == 0 ? 0 : errno;
}

FileMapping::FileMapping(const OpenFile& file, int& error) {
  int size_error = 0;
  const long long size = file.size(size_error);
  error = size_error;
  // mmap refuses a length of 0, so an empty file leaves here with error 0 and no bytes, and a
  // failed size() with its own error.
  if (size <= 0) return;
  void* data =
      ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.native(), 0);
  if (data == MAP_FAILED) {
    error = errno;
    return;
  }
  data_ = data;
  size_ = static_cast<std::size_t>(size);
}

FileMapping::~FileMapping() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace avans::platform
