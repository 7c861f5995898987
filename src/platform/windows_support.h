// What every Windows side of the seams shares: text between the program's UTF-8 and the
// system's UTF-16 (never the narrow code page, which garbles Cyrillic names), the system's error
// codes as the errno numbers the seams answer with, and the system's own words for an error.
//
// A handle is kept in the seams' `int` fields: 64-bit Windows gives handles and sockets 32
// significant bits (so that 32-bit and 64-bit processes can share them), and a value that does
// not fit is never handed out, so the conversion loses nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace avans::platform::windows {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// A path as UTF-8 text, and a path from UTF-8 text.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view utf8);

// The errno number that stands for the system's error `code` (EIO for one without a match).
int errno_of(unsigned long code);
// errno_of(GetLastError()).
int last_errno();

// The system's message for `code` (a GetLastError or WSAGetLastError value), in UTF-8.
std::string system_message(unsigned long code);

// A handle kept in an int, and back (see above); -1 is the invalid handle both ways.
void* handle_of(int value);
int int_of(void* handle);

// The security attributes of a file or folder that only this user (and the system) may open,
// for CreateFileW and CreateDirectoryW; null when they cannot be made, so the object is created
// with the rights its folder passes on, as it would be without them.
class PrivateSecurity {
 public:
  PrivateSecurity();
  ~PrivateSecurity();
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;
  void* attributes();  // SECURITY_ATTRIBUTES*, or null
  void* descriptor() const { return descriptor_; }

 private:
  void* descriptor_ = nullptr;
  alignas(8) unsigned char attributes_[32] = {};  // a SECURITY_ATTRIBUTES
};

// Gives the file or folder at `path` the rights of PrivateSecurity in place of what it had,
// inherited ones included. 0 or the errno number.
int make_path_private(const std::filesystem::path& path);

}  // namespace avans::platform::windows
