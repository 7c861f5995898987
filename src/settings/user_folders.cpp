#include "settings/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace avans {
namespace {

namespace fs = std::filesystem;

// An environment folder counts only when it is an absolute path: relative values are invalid
// under the XDG rules and would make the folder depend on the current directory.
const char* absolute_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

fs::path xdg_folder(const char* variable, const char* fallback) {
  if (const char* base = absolute_env(variable)) return fs::path(base) / "avans";
  return home_folder() / fallback / "avans";
}

}  // namespace

fs::path home_folder() {
  if (const char* home = absolute_env("HOME")) return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  throw std::runtime_error("Не удалось определить домашнюю папку пользователя");
}

fs::path user_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

fs::path user_cache_folder() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }

void make_private_folder(const fs::path& dir) {
  if (fs::is_directory(dir)) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) make_private_folder(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("Не удалось создать папку " + dir.string() + ": " +
                             std::generic_category().message(errno));
  }
  if (!fs::is_directory(dir)) {
    throw std::runtime_error("Не удалось создать папку " + dir.string() + ": на её месте файл");
  }
}

}  // namespace avans
