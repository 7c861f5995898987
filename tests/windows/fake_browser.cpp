// A stand-in for the browser of the program's window on Windows, for tests that run the whole
// program under wine. It behaves like a window that stays open:
//   - writes its arguments (not its own name), UTF-8, one per line, to the file that the
//     variable FAKE_BROWSER_ARGS names;
//   - when FAKE_BROWSER_URL names a file and an argument is --app=file:///<start file>, reads
//     the start file and writes the page address it leads to (http://127.0.0.1:8000/...) there;
//   - stays alive until it is killed, as a browser window lives until it is closed.
// Each file appears whole: written aside, then renamed over the name, the arguments before
// the address. Built with mingw-w64, statically, as a Unicode program (-municode).
#include <windows.h>

#include <cctype>
#include <cstdint>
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

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The variable `name`, empty when unset.
std::wstring variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// Writes `text` beside `path` and renames it over `path`, so a reader sees all or nothing.
bool publish(const std::wstring& path, const std::string& text) {
  const std::wstring aside = path + L".tmp";
  HANDLE file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  CloseHandle(file);
  return ok && MoveFileExW(aside.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(uint8_t(text[i + 1])) &&
        std::isxdigit(uint8_t(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string read_file(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// The page address a start file leads to: its first http://127.0.0.1:8000/... text.
std::string page_address(const std::string& start_file_text) {
  const std::string origin = "http://127.0.0.1:8000/";
  const size_t begin = start_file_text.find(origin);
  if (begin == std::string::npos) return {};
  const size_t end = start_file_text.find_first_of("\"'<> \r\n", begin);
  return start_file_text.substr(begin, end == std::string::npos ? end : end - begin);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string args;
  std::wstring start_file;
  const std::wstring app_file = L"--app=file:///";
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    args += utf8(arg) + "\n";
    if (arg.rfind(app_file, 0) == 0)
      start_file = wide(percent_decoded(utf8(arg.substr(app_file.size()))));
  }
  const std::wstring args_path = variable(L"FAKE_BROWSER_ARGS");
  if (!args_path.empty() && !publish(args_path, args)) return 2;

  const std::wstring url_path = variable(L"FAKE_BROWSER_URL");
  if (!url_path.empty() && !start_file.empty()) {
    const std::string url = page_address(read_file(start_file));
    if (!url.empty() && !publish(url_path, url + "\n")) return 2;
  }

  for (;;) Sleep(INFINITE);
}
