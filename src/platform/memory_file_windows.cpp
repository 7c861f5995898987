// The Windows side of a memory file. Windows has no file of memory alone with a name to open it
// by, so it is a temporary file in the user's temporary folder, marked as one (the system keeps
// its pages in memory and writes them out only when memory runs short), and removed with the
// object. It is not opened to be deleted on close: every later open by its name (a library's
// fopen) would then have to share deletion, which the C library's never does. Nor is it held
// open for its bytes: libxlsxwriter's zip writer opens it sharing nothing, which the system
// refuses while another handle may read or write it; the object holds it by a handle that
// may only read its attributes, which no sharing rule counts.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <string>

#include "common/random_hex.h"
#include "platform/memory_file.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

std::filesystem::path temporary_folder() {
  wchar_t folder[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::filesystem::path(std::wstring(folder, length));
}

// The path of the file `fd` holds (the object keeps only the handle).
std::filesystem::path path_of(int fd) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        windows::handle_of(fd), name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  if (name.starts_with(L"\\\\?\\") && !name.starts_with(L"\\\\?\\UNC\\")) name = name.substr(4);
  return std::filesystem::path(name);
}

}  // namespace

MemoryFile::MemoryFile(const char* name, int& error) : fd_(-1) {
  std::string random;
  try {
    random = random_hex(8);
  } catch (const std::exception&) {
    error = EIO;
    return;
  }
  const std::filesystem::path path =
      temporary_folder() / windows::path_from_text("avans-" + std::string(name) + "-" + random);
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = windows::last_errno();
    return;
  }
  CloseHandle(file);
  const HANDLE held = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    error = windows::last_errno();
    DeleteFileW(path.c_str());
    return;
  }
  fd_ = windows::int_of(held);
  error = 0;
}

MemoryFile::~MemoryFile() {
  if (fd_ < 0) return;
  const std::filesystem::path name = path_of(fd_);
  CloseHandle(windows::handle_of(fd_));
  if (!name.empty()) DeleteFileW(name.c_str());
}

std::filesystem::path MemoryFile::path() const {
  return fd_ < 0 ? std::filesystem::path() : path_of(fd_);
}

}  // namespace avans::platform
