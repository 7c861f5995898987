// The Windows side of open files: handles that share reading, writing and deletion, so that a
// file held open can still be renamed over or removed; a flush through a handle that may not
// write goes through a second one that may; the copy reads through a handle of its own, so the
// position of the one it was given stays where it was.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/open_file.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

using windows::handle_of;
using windows::int_of;
using windows::last_errno;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void close_handle(int fd) {
  if (fd >= 0) CloseHandle(handle_of(fd));
}

// A write through a handle that may not write is refused as POSIX refuses it.
int write_error() {
  const int error = last_errno();
  return error == EACCES ? EBADF : error;
}

}  // namespace

OpenFile::~OpenFile() { close_handle(fd_); }

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    close_handle(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenFile OpenFile::for_reading(const std::filesystem::path& path, bool follow_link, int& error) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                  follow_link ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = last_errno();
    return OpenFile();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!follow_link && GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(file);
    error = ELOOP;  // the link itself was opened, as POSIX's O_NOFOLLOW refuses it
    return OpenFile();
  }
  error = 0;
  return OpenFile(int_of(file));
}

OpenFile OpenFile::create_new(const std::filesystem::path& path, int& error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  error = file == INVALID_HANDLE_VALUE ? last_errno() : 0;
  return OpenFile(file == INVALID_HANDLE_VALUE ? -1 : int_of(file));
}

OpenFile OpenFile::duplicate(int& error) const {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (fd_ < 0 || !DuplicateHandle(GetCurrentProcess(), handle_of(fd_), GetCurrentProcess(), &copy,
                                  0, FALSE, DUPLICATE_SAME_ACCESS)) {
    error = fd_ < 0 ? EBADF : last_errno();
    return OpenFile();
  }
  error = 0;
  return OpenFile(int_of(copy));
}

long OpenFile::read_some(char* into, std::size_t size, int& error) {
  DWORD n = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (fd_ < 0 || !ReadFile(handle_of(fd_), into, chunk, &n, nullptr)) {
    error = fd_ < 0 ? EBADF : last_errno();
    if (error == EPIPE) return error = 0, 0;  // the end of a pipe
    return -1;
  }
  error = 0;
  return static_cast<long>(n);
}

int OpenFile::write_all(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle_of(fd_), bytes.data(), chunk, &n, nullptr)) return write_error();
    if (n == 0) return EIO;
    bytes.remove_prefix(n);
  }
  return 0;
}

long long OpenFile::size(int& error) const {
  LARGE_INTEGER size{};
  if (fd_ < 0 || !GetFileSizeEx(handle_of(fd_), &size)) {
    error = fd_ < 0 ? EBADF : last_errno();
    return -1;
  }
  error = 0;
  return size.QuadPart;
}

// The rights are set through a handle of the file's own that may change them.
int OpenFile::make_private() {
  if (fd_ < 0) return EBADF;
  const HANDLE changer = ReOpenFile(handle_of(fd_), READ_CONTROL | WRITE_DAC, kShareAll, 0);
  if (changer == INVALID_HANDLE_VALUE) return last_errno();
  windows::PrivateSecurity security;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  int error = EIO;
  if (security.descriptor() != nullptr &&
      GetSecurityDescriptorDacl(security.descriptor(), &present, &dacl, &defaulted)) {
    error = windows::errno_of(SetSecurityInfo(
        changer, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, dacl, nullptr));
  }
  CloseHandle(changer);
  return error;
}

int OpenFile::flush_to_disk() {
  if (fd_ < 0) return EBADF;
  if (FlushFileBuffers(handle_of(fd_))) return 0;
  // Only a handle that may write can flush on Windows: a read-only one flushes through another.
  const HANDLE writer = ReOpenFile(handle_of(fd_), GENERIC_WRITE, kShareAll, 0);
  if (writer == INVALID_HANDLE_VALUE) return last_errno();
  const int error = FlushFileBuffers(writer) ? 0 : last_errno();
  CloseHandle(writer);
  return error;
}

int OpenFile::close() {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return EBADF;
  return CloseHandle(handle_of(fd)) ? 0 : last_errno();
}

int copy_and_flush(const OpenFile& from, const OpenFile& to) noexcept {
  if (from.native() < 0 || to.native() < 0) return EBADF;
  const HANDLE in = ReOpenFile(handle_of(from.native()), GENERIC_READ, kShareAll, 0);
  if (in == INVALID_HANDLE_VALUE) return last_errno();
  const HANDLE out = handle_of(to.native());
  // The copy writes from the start of `to`, as its own position is (a fresh file's).
  LARGE_INTEGER start{};
  int error = SetFilePointerEx(out, start, nullptr, FILE_BEGIN) ? 0 : last_errno();
  static constexpr DWORD kBlock = 1 << 16;
  auto buffer = std::make_unique<char[]>(kBlock);
  while (error == 0) {
    DWORD n = 0;
    if (!ReadFile(in, buffer.get(), kBlock, &n, nullptr)) {
      error = last_errno();
      break;
    }
    if (n == 0) break;
    for (DWORD done = 0; done < n;) {
      DWORD w = 0;
      if (!WriteFile(out, buffer.get() + done, n - done, &w, nullptr)) {
        error = write_error();
        break;
      }
      if (w == 0) {
        error = EIO;
        break;
      }
      done += w;
    }
  }
  CloseHandle(in);
  if (error != 0) return error;
  return FlushFileBuffers(out) ? 0 : write_error();
}

FileMapping::FileMapping(const OpenFile& file, int& error) {
  int size_error = 0;
  const long long size = file.size(size_error);
  error = size_error;
  if (size <= 0) return;
  const HANDLE mapping =
      CreateFileMappingW(handle_of(file.native()), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    error = last_errno();
    return;
  }
  // The view keeps the mapping alive by itself.
  void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (data == nullptr) error = last_errno();
  CloseHandle(mapping);
  if (data == nullptr) return;
  data_ = data;
  size_ = static_cast<std::size_t>(size);
}

FileMapping::~FileMapping() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}

}  // namespace avans::platform
