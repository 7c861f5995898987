/*
 * Converts text, error codes and handles between the system's forms and the program's, and builds
 * the access rights for private files. The text conversions carry the paths and the system's
 * messages. private_sddl writes the rights as text, PrivateSecurity turns that text into a
 * descriptor it owns, and make_path_private applies the descriptor's access list to an existing
 * path. Failures come back as errno numbers, null or empty values.
 */
#include "platform/windows_support.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <cerrno>
#include <cstdint>
#include <memory>

namespace avans::platform::windows {

std::wstring to_wide(std::string_view utf8) {
  // The system call reports failure for a zero length, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call only measures. Since the length is given explicitly, no terminating zero is
  // counted: "Я", two bytes in UTF-8, gives size 1.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::string path_text(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::filesystem::path path_from_text(std::string_view utf8) {
  return std::filesystem::path(to_wide(utf8));
}

// Several system codes share one errno number, so the original code cannot be recovered from the
// result.
int errno_of(unsigned long code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return ENOEXEC;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOTSUP;
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    default:
      return EIO;
  }
}

// Call it directly after the failed call, because a later system call may overwrite the thread's
// last error.
int last_errno() { return errno_of(GetLastError()); }

std::string system_message(unsigned long code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, hence the cast
  // and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
  // passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the system has no message, `text` stays null and the length is 0, so the numbered
  // fallback below is used.
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "ошибка " + std::to_string(code);
  return to_utf8(message);
}

// Widening through the signed intptr_t keeps the sign: -1 becomes all one bits, which is
// INVALID_HANDLE_VALUE.
void* handle_of(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

int int_of(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

namespace {

// "Only the owner's account and the system, nothing inherited": the same rights as a folder of
// mode 0700 (administrators may take ownership of anything anyway, as root may read anything).
std::wstring private_sddl() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This call only asks for the size: the SID lies behind the TOKEN_USER structure and varies in
  // length, so sizeof would not be enough.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  auto buffer = std::make_unique<unsigned char[]>(size);
  std::wstring sddl;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      // D:P is an access list closed to inheritance; each entry allows (A) full access (FA),
      // passed on to files and subfolders (OICI), first to the user's SID, then to the system
      // (SY).
      sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return sddl;
}

}  // namespace

// The header holds the structure as raw bytes, so its size is checked here, where the real type is
// known.
static_assert(sizeof(SECURITY_ATTRIBUTES) <= 32);

PrivateSecurity::PrivateSecurity() {
  const std::wstring sddl = private_sddl();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!sddl.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                           sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    descriptor_ = descriptor;
  }
}

PrivateSecurity::~PrivateSecurity() {
  if (descriptor_ != nullptr) LocalFree(descriptor_);
}

// The result points into this object and at its descriptor, so the object must outlive the call
// that uses it.
void* PrivateSecurity::attributes() {
  if (descriptor_ == nullptr) return nullptr;
  auto* attributes = reinterpret_cast<SECURITY_ATTRIBUTES*>(attributes_);
  attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
  attributes->lpSecurityDescriptor = descriptor_;
  attributes->bInheritHandle = FALSE;
  return attributes;
}

int make_path_private(const std::filesystem::path& path) {
  PrivateSecurity security;
  if (security.descriptor() == nullptr) return EIO;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // `dacl` points inside the descriptor, so `security` has to live until the rights are set.
  if (!GetSecurityDescriptorDacl(security.descriptor(), &present, &dacl, &defaulted))
    return last_errno();
  // A copy, because the system call takes the name as a non-const pointer.
  std::wstring name = path.native();
  const DWORD result = SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, dacl, nullptr);
  // The call returns its error code directly, so GetLastError is not consulted.
  return errno_of(result);
}

}  // namespace avans::platform::windows
