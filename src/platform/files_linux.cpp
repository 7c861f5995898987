/*
 * Wraps single POSIX calls so that a failure comes back as an errno value, an empty result or
 * false; only the creation of a folder chain throws. Questions about a file's kind are put to
 * stat, lstat or fstat, and the choice decides whether a link counts as its target or as itself.
 * The functions keep no state between calls. In-use marks live in the kernel as flock locks: a
 * mark holds a shared one, and the query tries for an exclusive one.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace avans::platform {

namespace fs = std::filesystem;

int rename_file(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int link_file(const fs::path& existing, const fs::path& link) {
  return ::link(existing.c_str(), link.c_str()) == 0 ? 0 : errno;
}

int remove_file(const fs::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

// The name goes at once; open descriptors keep only the data.
bool removed_names_wait_for_handles() { return false; }

int flush_file_to_disk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The error is taken before close, which may overwrite errno.
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int create_private_folder(const fs::path& dir) {
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

void make_private_folder(const fs::path& dir) {
  if (fs::is_directory(dir)) return;
  // Parents come first: with only /a present, /a/b/c makes /a/b and then /a/b/c. The root is its
  // own parent, which ends the recursion.
  if (dir.has_parent_path() && dir.parent_path() != dir) make_private_folder(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("Не удалось создать папку " + dir.string() + ": " +
                             std::generic_category().message(errno));
  }
  // EEXIST passes above because another process may have just made the folder; this check tells
  // that case from a file holding the name.
  if (!fs::is_directory(dir)) {
    throw std::runtime_error("Не удалось создать папку " + dir.string() + ": на её месте файл");
  }
}

namespace {

void close_if(const fs::path& path, bool (*right_kind)(mode_t)) {
  struct stat st {};
  // Only the group and other bits go: 0644 becomes 0600, and 02755 becomes 02700. A mode already
  // private is not rewritten, so its status-change time stays.
  if (::stat(path.c_str(), &st) == 0 && right_kind(st.st_mode) && (st.st_mode & 077) != 0) {
    ::chmod(path.c_str(), st.st_mode & 07700);
  }
}

}  // namespace

void close_to_others(const fs::path& path) {
  close_if(path, [](mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); });
}

void close_file_to_others(const fs::path& path) {
  close_if(path, [](mode_t mode) { return S_ISREG(mode); });
}

std::optional<std::time_t> last_written(const fs::path& path, EntryKind kind) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  const bool right_kind = kind == EntryKind::plain_file ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
  if (!right_kind) return std::nullopt;
  return st.st_mtime;
}

fs::path create_fresh_folder(const fs::path& parent, const std::string& prefix, int& error) {
  // mkdtemp writes its six characters over the X's in place, so the string must be writable and
  // afterwards holds the path.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = errno;
    return {};
  }
  error = 0;
  return pattern;
}

FileIdentity file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file;
}

std::optional<PlainFileVersion> plain_file_version(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return PlainFileVersion{{st.st_dev, st.st_ino, true}, st.st_size,        st.st_mtim.tv_sec,
                          st.st_mtim.tv_nsec,           st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return {};
  return resolved;
}

bool read_plain_file(const std::string& path, std::string& content) {
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; fstat then judges the very
  // file that was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (whole) {
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    content.resize(size);
    for (std::size_t got = 0; whole && got < size;) {
      const ssize_t n = ::read(fd, content.data() + got, size - got);
      // Zero here means the file ended before its measured size, which counts as failure. An empty
      // file skips the loop and succeeds.
      whole = n > 0;
      if (whole) got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return whole;
}

int create_private_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL and O_NOFOLLOW: never write through a file or link someone else put there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  ::close(fd);
  if (n == static_cast<ssize_t>(bytes.size())) return 0;
  ::unlink(path.c_str());
  // A short write sets no errno, so it is told as EIO.
  return n < 0 ? error : EIO;
}

InUseMark::InUseMark(const fs::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)) {
  // LOCK_NB makes the constructor give up rather than wait when an exclusive lock is held.
  if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

InUseMark::~InUseMark() {
  if (fd_ >= 0) ::close(fd_);
}

bool marked_in_use(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  // flock locks belong to each open, so a mark held by this same process refuses the exclusive
  // lock too.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // lets go of our lock too
  return !free;
}

}  // namespace avans::platform
