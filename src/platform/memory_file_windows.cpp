// The Windows side of a memory file. Windows has no file of memory alone with a name to open it
// by, so it is a temporary file in the user's temporary folder, marked as one (the system keeps
// its pages in memory and writes them out only when memory runs short), and removed with the
// object. No handle of ours stays open on it: a library opens it by its name sharing nothing
// (libxlsxwriter's zip writer creates its file so), which any handle held here would refuse.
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
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = windows::last_errno();
    return;
  }
  CloseHandle(file);
  path_ = path;
  error = 0;
}

MemoryFile::~MemoryFile() {
  if (!path_.empty()) DeleteFileW(path_.c_str());
}

std::filesystem::path MemoryFile::path() const { return path_; }

}  // namespace avans::platform
