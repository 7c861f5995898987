// A stand-in for the programs the desktop opens a workbook or a folder with, for tests that run
// the whole program under wine: the test's wine prefix registers it as the "open" command of
// workbooks and folders, so that the program's ShellExecute call reaches it. Each run appends
// its arguments (not its own name) as one line, a JSON array of UTF-8 texts, to the file that
// the variable FAKE_OPENER_RECORD names, and ends at once, as an opener hands the file over and
// returns. A line is written with one call on a file opened for appending, so a reader never
// sees half of it. Built with mingw-w64, statically, as a Unicode program (-municode).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::wstring variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string line = "[";
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ',';
    line += json_text(utf8(argv[i]));
  }
  line += "]\n";
  const std::wstring record = variable(L"FAKE_OPENER_RECORD");
  if (record.empty()) return 2;
  HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size();
  CloseHandle(file);
  return ok ? 0 : 2;
}
