// The Linux folder rules (XDG base directories and user-dirs.dirs) and the process's variables.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/environment.h"
#include "platform/xdg_user_dirs.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

class SystemEnvironment : public Environment {
 public:
  // Reads the real process environment; the folder functions below ask through variable() and
  // environment() instead, so what they see depends on the environment in force.
  std::optional<std::string> variable(const char* name) const override {
    return process_variable(name);
  }
  std::optional<fs::path> account_home() const override {
    // The entry lives in storage that a later getpwuid call may overwrite, so pw_dir is copied
    // into a path before returning.
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    return fs::path(entry->pw_dir);
  }
};

// A folder from the environment counts only when it is an absolute path: relative values are
// invalid under the XDG rules and would make the folder depend on the current directory.
std::optional<fs::path> if_absolute(const std::optional<fs::path>& folder) {
  if (!folder || !folder->is_absolute()) return std::nullopt;
  return folder;
}

// Unset, empty and relative values all come out as nullopt, because an empty path is not absolute.
// HOME="" and HOME="work" therefore both lead to the caller's fallback.
std::optional<fs::path> absolute_variable(const char* name) {
  const std::optional<std::string> value = variable(name);
  if (!value) return std::nullopt;
  return if_absolute(fs::path(*value));
}

// HOME wins over the account's entry, and the entry must pass the same absolute-path test before
// it counts.
std::optional<fs::path> found_home() {
  if (auto home = absolute_variable("HOME")) return home;
  return if_absolute(environment().account_home());
}

// With the variable set to /data/c the result is /data/c/avans; with it unset, a home of /home/u
// and ".config", it is /home/u/.config/avans. The home is looked up only in the second case, so a
// missing home throws only when the variable gives no folder.
fs::path xdg_folder(const char* name, const char* under_home) {
  if (auto base = absolute_variable(name)) return *base / "avans";
  return home_folder() / under_home / "avans";
}

// The error_code overload turns a missing or unreachable path into false instead of an exception.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A file that cannot be opened reads as empty text, so downloads_folder() needs no separate case
// for a missing user-dirs.dirs.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

const Environment& system_environment() {
  static const SystemEnvironment system;
  return system;
}

std::optional<std::string> process_variable(const char* name) {
  // A later change to the environment may invalidate the pointer, hence the copy. A variable set
  // to an empty value gives an empty string, not nullopt.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

fs::path running_program_folder() {
  std::error_code ec;
  // /proc/self/exe is a link to the running executable, so canonical() gives the real file even
  // when the program was started through a symlink.
  const fs::path program = fs::canonical("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("Не удалось определить папку программы: " + ec.message());
  return program.parent_path();
}

fs::path home_folder() {
  if (auto home = found_home()) return *home;
  throw std::runtime_error("Не удалось определить домашнюю папку пользователя");
}

fs::path user_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

fs::path user_cache_folder() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }

// The folder named in user-dirs.dirs comes first, then Downloads under the home; each must exist
// as a folder, so a stale entry falls through to the second. Having no home gives nullopt here,
// where home_folder() would throw.
std::optional<fs::path> downloads_folder() {
  const std::optional<fs::path> home = found_home();
  if (!home) return std::nullopt;
  const fs::path config = absolute_variable("XDG_CONFIG_HOME").value_or(*home / ".config");
  const std::string user_dirs = read_file(config / "user-dirs.dirs");
  if (auto xdg = xdg_download_dir(user_dirs, *home); xdg && is_folder(*xdg)) return xdg;
  if (fs::path downloads = *home / "Downloads"; is_folder(downloads)) return downloads;
  return std::nullopt;
}

}  // namespace avans::platform
