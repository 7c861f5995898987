// The Windows side of the window's browser: Microsoft Edge, which every Windows 10 and 11 has,
// then Google Chrome, then Yandex Browser (common in Russia); all three are Chromium and take
// --app=. Each is looked for where its installer puts it (for all users under Program Files,
// for one user under %LOCALAPPDATA%) and where the registry's App Paths say it is.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <system_error>

#include "platform/environment.h"
#include "platform/installed_browser.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

bool is_executable_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::wstring extension = path.extension().native();
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  return extension == L".exe";
}

std::optional<fs::path> on_path(std::string_view path_env, const std::string& name) {
  while (true) {
    const std::size_t semicolon = path_env.find(';');
    std::string_view dir = path_env.substr(0, semicolon);
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
      dir = dir.substr(1, dir.size() - 2);
    // An empty entry means the current folder, which a program should never trust.
    if (!dir.empty()) {
      const fs::path candidate = windows::path_from_text(dir) / name;
      if (is_executable_file(candidate)) return candidate;
    }
    if (semicolon == std::string_view::npos) return std::nullopt;
    path_env.remove_prefix(semicolon + 1);
  }
}

// The program the registry's App Paths name for `exe` (the machine's, then the user's).
std::optional<fs::path> app_path(const wchar_t* exe) {
  const std::wstring key =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                     value, &size) == ERROR_SUCCESS) {
      std::wstring path(value);
      if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
      if (!path.empty()) return fs::path(path);
    }
  }
  return std::nullopt;
}

void add_under(std::vector<fs::path>& paths, const char* variable, const fs::path& rest) {
  if (auto base = process_variable(variable); base && !base->empty())
    paths.push_back(windows::path_from_text(*base) / rest);
}

}  // namespace

// No browser of these is found on PATH by its installer; a tool may put one there first.
const std::vector<std::string>& browser_names() {
  static const std::vector<std::string> names = {"msedge.exe", "chrome.exe"};
  return names;
}

const std::vector<fs::path>& well_known_browser_paths() {
  static const std::vector<fs::path> paths = [] {
    std::vector<fs::path> found;
    const fs::path edge = fs::path("Microsoft") / "Edge" / "Application" / "msedge.exe";
    const fs::path chrome = fs::path("Google") / "Chrome" / "Application" / "chrome.exe";
    add_under(found, "ProgramFiles(x86)", edge);
    add_under(found, "ProgramFiles", edge);
    add_under(found, "LOCALAPPDATA", edge);
    if (auto registered = app_path(L"msedge.exe")) found.push_back(*registered);
    add_under(found, "ProgramFiles", chrome);
    add_under(found, "ProgramFiles(x86)", chrome);
    add_under(found, "LOCALAPPDATA", chrome);
    if (auto registered = app_path(L"chrome.exe")) found.push_back(*registered);
    add_under(found, "LOCALAPPDATA",
              fs::path("Yandex") / "YandexBrowser" / "Application" / "browser.exe");
    return found;
  }();
  return paths;
}

std::optional<fs::path> find_browser(std::string_view path_env,
                                     const std::vector<fs::path>& well_known) {
  for (const std::string& name : browser_names()) {
    if (auto found = on_path(path_env, name)) return found;
  }
  for (const fs::path& path : well_known) {
    if (is_executable_file(path)) return path;
  }
  return std::nullopt;
}

std::optional<fs::path> find_browser(const std::vector<fs::path>& well_known) {
  return find_browser(process_variable("PATH").value_or(""), well_known);
}

// Chromium keeps its sandbox under an administrator's token on Windows: nothing to give up.
bool running_as_root() { return false; }

}  // namespace avans::platform
