// The Windows side of saving whole: the temporary is written through a handle that leaves it
// renamable, held only from the first write() (the system refuses to replace a file while a
// handle is open on it, and a writer by path may replace it), flushed through a writable handle
// (a read-only one cannot flush there), closed, and only then moved over the target.
// The mode is not kept: the file has the rights of its folder.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using windows::handle_of;
using windows::int_of;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A read-only file keeps its bytes against an ordinary save, so a rename must not replace it
// either. Only a file's attribute says so; a folder in the way fails at the rename.
void refuse_read_only(const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    throw AtomicSaveError(AtomicSaveStep::kCheck, EACCES, target);
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, FileMode, AtomicFlush flush)
    : target_(std::move(target)), flush_(flush) {
  refuse_read_only(target_);
  temporary_ = atomic_temporary_beside(target_);
  const HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = windows::last_errno();
    temporary_.clear();
    throw AtomicSaveError(AtomicSaveStep::kCreate, error, target_);
  }
  // Closed until the first write(): a writer by path may want to replace the file, which the
  // system refuses while any handle is open on it.
  CloseHandle(file);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0 && !temporary_.empty()) {
    const HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const int error = windows::last_errno();
      discard();
      throw AtomicSaveError(AtomicSaveStep::kWrite, error, target_);
    }
    fd_ = int_of(file);
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const bool ok = fd_ >= 0 && WriteFile(handle_of(fd_), bytes.data(), chunk, &written, nullptr);
    if (!ok || written == 0) {
      const int error = fd_ < 0 ? EBADF : !ok ? windows::last_errno() : EIO;
      discard();
      throw AtomicSaveError(AtomicSaveStep::kWrite, error, target_);
    }
    bytes.remove_prefix(written);
  }
}

void AtomicFile::flush() {
  int error = 0;
  if (fd_ < 0 && temporary_.empty()) error = EBADF;  // committed or failed already
  const bool to_disk = flush_ == AtomicFlush::kToDisk;
  if (error == 0 && to_disk && fd_ >= 0 && !FlushFileBuffers(handle_of(fd_)))
    error = windows::last_errno();
  if (fd_ >= 0) {
    if (!CloseHandle(handle_of(fd_)) && error == 0) error = windows::last_errno();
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
  if (fd_ >= 0) CloseHandle(handle_of(fd_));
  fd_ = -1;
  if (!temporary_.empty()) platform::remove_file(temporary_);
  temporary_.clear();
}

}  // namespace avans::platform
