// The Windows side of the files seam. Every handle the program opens on a file shares reading,
// writing and deletion, so a file one part of the program reads can still be renamed over or
// removed by another; a file is replaced by MoveFileExW, written through to the disk. Private
// files and folders get an access list of the user (and the system) alone. The in-use mark is
// a handle that shares everything but deletion: while one is open, nobody can open the file or
// folder to delete it, which is how the test asks.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/random_hex.h"
#include "platform/files.h"
#include "platform/windows_support.h"

namespace avans::platform {

namespace fs = std::filesystem;
using windows::handle_of;
using windows::int_of;
using windows::last_errno;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (is_open()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens `path` to look at it (a folder too); `follow` false opens a link itself.
HANDLE open_to_look(const fs::path& path, DWORD access, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool is_folder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_link(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Windows counts time in 100-nanosecond steps from 1601.
constexpr long long kTicksPerSecond = 10'000'000;
constexpr long long kEpochTicks = 11'644'473'600LL * kTicksPerSecond;

long long ticks_of(FILETIME time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

void split_ticks(long long ticks, long long& seconds, long long& nanoseconds) {
  const long long since_epoch = ticks - kEpochTicks;
  seconds = since_epoch / kTicksPerSecond;
  nanoseconds = since_epoch % kTicksPerSecond * 100;
  if (nanoseconds < 0) {
    seconds -= 1;
    nanoseconds += 1'000'000'000;
  }
}

}  // namespace

namespace {

// Renames with the POSIX rule (Windows 10 1607 on): the target goes even while a handle is open
// on it, the open handles keep the file they had. False where the system has no such rename.
bool posix_rename(const fs::path& from, const fs::path& to) {
  const Handle source(
      CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!source.is_open()) return false;
  const std::wstring& name = to.native();
  const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
  auto storage = std::make_unique<unsigned char[]>(size);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.get());
  info->Flags = 0x1 | 0x2;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  return SetFileInformationByHandle(source.get(), kFileRenameInfoEx, info,
                                    static_cast<DWORD>(size));
}

}  // namespace

// NTFS holds names of up to 255 UTF-16 units; the system tells a longer one in several ways
// (wine as a missing file), and the seam tells it as other systems do.
constexpr std::size_t kLongestName = 255;

bool name_too_long(const fs::path& path) { return path.filename().native().size() > kLongestName; }

int rename_file(const fs::path& from, const fs::path& to) {
  if (name_too_long(to)) return ENAMETOOLONG;
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  const int error = last_errno();
  // A target held open by another program (one that does not share deletion as ours do, or any
  // at all before POSIX renames) refuses the plain rename; the POSIX rule replaces it anyway.
  if (error == EACCES && posix_rename(from, to)) return 0;
  // A folder in the target's place is refused as such, as on other systems.
  if (error == EACCES && is_folder(GetFileAttributesW(to.c_str())) &&
      GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES)
    return EISDIR;
  return error;
}

int link_file(const fs::path& existing, const fs::path& link) {
  if (name_too_long(link)) return ENAMETOOLONG;
  return CreateHardLinkW(link.c_str(), existing.c_str(), nullptr) ? 0 : last_errno();
}

int remove_file(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_errno();
  // A link to a folder is a folder entry of its own, removed as one; a real folder never is.
  if (is_folder(attributes) && !is_link(attributes)) return EISDIR;
  const bool removed =
      is_folder(attributes) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (removed) return 0;
  const int error = last_errno();
  // A read-only file's name goes with the folder's rights elsewhere; here the mark must go first.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    if (DeleteFileW(path.c_str())) return 0;
    SetFileAttributesW(path.c_str(), attributes);
  }
  return error;
}

// DeleteFileW only marks the file: its name goes when its last handle closes.
bool removed_names_wait_for_handles() { return true; }

int flush_file_to_disk(const fs::path& path) {
  // Only a handle that may write can flush on Windows.
  const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.is_open()) return last_errno();
  return FlushFileBuffers(file.get()) ? 0 : last_errno();
}

int create_private_folder(const fs::path& dir) {
  windows::PrivateSecurity security;
  if (CreateDirectoryW(dir.c_str(), static_cast<SECURITY_ATTRIBUTES*>(security.attributes())))
    return 0;
  const int error = last_errno();
  return error == EEXIST ? 0 : error;
}

void make_private_folder(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) make_private_folder(dir.parent_path());
  if (const int error = create_private_folder(dir); error != 0) {
    throw std::runtime_error("Не удалось создать папку " + windows::path_text(dir) + ": " +
                             std::generic_category().message(error));
  }
  if (!fs::is_directory(dir, ec)) {
    throw std::runtime_error("Не удалось создать папку " + windows::path_text(dir) +
                             ": на её месте файл");
  }
}

namespace {

void close_if(const fs::path& path, bool folders_too) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (is_folder(attributes) && !folders_too) return;
  windows::make_path_private(path);  // another owner's stays as it is
}

}  // namespace

void close_to_others(const fs::path& path) { close_if(path, true); }

void close_file_to_others(const fs::path& path) { close_if(path, false); }

std::optional<std::time_t> last_written(const fs::path& path, EntryKind kind) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (is_link(data.dwFileAttributes)) return std::nullopt;
  if (is_folder(data.dwFileAttributes) != (kind == EntryKind::folder)) return std::nullopt;
  long long seconds = 0, nanoseconds = 0;
  split_ticks(ticks_of(data.ftLastWriteTime), seconds, nanoseconds);
  return static_cast<std::time_t>(seconds);
}

fs::path create_fresh_folder(const fs::path& parent, const std::string& prefix, int& error) {
  windows::PrivateSecurity security;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    try {
      suffix = random_hex(3);
    } catch (const std::exception&) {
      error = EIO;
      return {};
    }
    const fs::path candidate = parent / windows::path_from_text(prefix + suffix);
    if (CreateDirectoryW(candidate.c_str(),
                         static_cast<SECURITY_ATTRIBUTES*>(security.attributes()))) {
      error = 0;
      return candidate;
    }
    error = last_errno();
    if (error != EEXIST) return {};
  }
  return {};
}

namespace {

bool information_of(const fs::path& path, BY_HANDLE_FILE_INFORMATION& info,
                    FILE_BASIC_INFO* basic) {
  const Handle file(open_to_look(path, FILE_READ_ATTRIBUTES, true));
  if (!file.is_open() || !GetFileInformationByHandle(file.get(), &info)) return false;
  return basic == nullptr ||
         GetFileInformationByHandleEx(file.get(), FileBasicInfo, basic, sizeof *basic);
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

}  // namespace

FileIdentity file_identity(const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!information_of(path, info, nullptr)) return {};
  return identity_of(info);
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file;
}

std::optional<PlainFileVersion> plain_file_version(const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!information_of(path, info, &basic) || is_folder(info.dwFileAttributes)) return std::nullopt;
  PlainFileVersion version;
  version.identity = identity_of(info);
  version.size = static_cast<long long>(
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  split_ticks(basic.LastWriteTime.QuadPart, version.written_s, version.written_ns);
  split_ticks(basic.ChangeTime.QuadPart, version.changed_s, version.changed_ns);
  return version;
}

std::string real_path(const std::string& path) {
  const Handle file(open_to_look(windows::path_from_text(path), FILE_READ_ATTRIBUTES, true));
  if (!file.is_open()) return {};
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  // The final name comes in its long form: \\?\C:\... or \\?\UNC\server\share\...
  if (name.starts_with(L"\\\\?\\UNC\\")) {
    name = L"\\\\" + name.substr(8);
  } else if (name.starts_with(L"\\\\?\\")) {
    name = name.substr(4);
  }
  return windows::to_utf8(name);
}

bool read_plain_file(const std::string& path, std::string& content) {
  const Handle file(CreateFileW(windows::path_from_text(path).c_str(), GENERIC_READ, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.is_open() || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) || is_folder(info.dwFileAttributes) ||
      is_link(info.dwFileAttributes)) {
    return false;
  }
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  content.resize(static_cast<std::size_t>(size));
  for (std::size_t got = 0; got < content.size();) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - got, 1u << 30));
    if (!ReadFile(file.get(), content.data() + got, chunk, &n, nullptr) || n == 0) return false;
    got += n;
  }
  return true;
}

int create_private_file(const fs::path& path, std::string_view bytes) {
  windows::PrivateSecurity security;
  // CREATE_NEW and the link itself: never write through a file or link someone else put there.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll,
                                  static_cast<SECURITY_ATTRIBUTES*>(security.attributes()),
                                  CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_errno();
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const int error = ok ? 0 : last_errno();
  CloseHandle(file);
  if (ok && written == bytes.size()) return 0;
  DeleteFileW(path.c_str());
  return ok ? EIO : error;
}

// The mark shares reading and writing with everyone and deletion with nobody. It asks to read:
// a handle that asks for attributes alone takes no part in the system's sharing rules.
InUseMark::InUseMark(const fs::path& path) : fd_(-1) {
  const HANDLE file = CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) fd_ = int_of(file);
}

InUseMark::~InUseMark() {
  if (fd_ >= 0) CloseHandle(handle_of(fd_));
}

// Opening to delete fails while any mark is held.
bool marked_in_use(const fs::path& path) {
  const Handle file(CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  return !file.is_open();
}

}  // namespace avans::platform
