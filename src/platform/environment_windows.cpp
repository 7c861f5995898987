// The Windows folder rules and the process's variables (UTF-16 in the system, UTF-8 here). The
// home folder is %USERPROFILE% when it is an absolute path, else the account's profile folder;
// the configuration folder is %APPDATA%\avans, else AppData\Roaming\avans under the home; the
// cache folder %LOCALAPPDATA%\avans, else AppData\Local\avans under the home (the variables
// count only when absolute, as the XDG ones do on Linux). The download folder is the account's
// Downloads known folder (which the user may have moved) while the home in force is the
// account's own (and never under a test's fake environment), else Downloads under the home in
// force (a tool's or a test's fresh home).
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>
#include <system_error>

#include "platform/environment.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::optional<fs::path> found;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr)
    found = fs::path(path);
  CoTaskMemFree(path);
  return found;
}

class SystemEnvironment : public Environment {
 public:
  std::optional<std::string> variable(const char* name) const override {
    return process_variable(name);
  }
  std::optional<fs::path> account_home() const override { return known_folder(FOLDERID_Profile); }
};

std::optional<fs::path> if_absolute(const std::optional<fs::path>& folder) {
  if (!folder || !folder->is_absolute()) return std::nullopt;
  return folder;
}

std::optional<fs::path> absolute_variable(const char* name) {
  const std::optional<std::string> value = variable(name);
  if (!value) return std::nullopt;
  return if_absolute(windows::path_from_text(*value));
}

std::optional<fs::path> found_home() {
  if (auto home = absolute_variable("USERPROFILE")) return home;
  return if_absolute(environment().account_home());
}

fs::path app_data_folder(const char* name, const char* under_home) {
  if (auto base = absolute_variable(name)) return *base / "avans";
  return home_folder() / "AppData" / under_home / "avans";
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

const Environment& system_environment() {
  static const SystemEnvironment system;
  return system;
}

std::optional<std::string> process_variable(const char* name) {
  const std::wstring wide_name = windows::to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return windows::to_utf8(value);
    }
    value.resize(length);  // the size it needs, its terminating zero included
  }
}

fs::path running_program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0)
      throw std::runtime_error("Не удалось определить папку программы: " +
                               windows::system_message(GetLastError()));
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  std::error_code ec;
  const fs::path program = fs::canonical(fs::path(name), ec);
  return (ec ? fs::path(name) : program).parent_path();
}

fs::path home_folder() {
  if (auto home = found_home()) return *home;
  throw std::runtime_error("Не удалось определить домашнюю папку пользователя");
}

fs::path user_config_folder() { return app_data_folder("APPDATA", "Roaming"); }

fs::path user_cache_folder() { return app_data_folder("LOCALAPPDATA", "Local"); }

std::optional<fs::path> downloads_folder() {
  const std::optional<fs::path> home = found_home();
  if (!home) return std::nullopt;
  const std::optional<fs::path> account = if_absolute(environment().account_home());
  if (&environment() == &system_environment() && account && same_folder(*home, *account)) {
    if (auto known = known_folder(FOLDERID_Downloads); known && is_folder(*known)) return known;
  }
  if (fs::path downloads = *home / "Downloads"; is_folder(downloads)) return downloads;
  return std::nullopt;
}

}  // namespace avans::platform
