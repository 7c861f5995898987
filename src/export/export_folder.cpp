#include "export/export_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/program_paths.h"

namespace avans {
namespace fs = std::filesystem;
namespace {

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

fs::path xdg_config_home(const fs::path& home) {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  // The XDG convention ignores a relative XDG_CONFIG_HOME.
  if (configured != nullptr && configured[0] == '/') return configured;
  return home / ".config";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The quoted value of one `KEY="value"` line, backslash escapes undone; nothing when the line
// is not of that shape.
std::optional<std::string> quoted_value(const std::string& line, const std::string& key) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return std::nullopt;
  at = line.find_first_not_of(" \t", at + key.size());
  if (at == std::string::npos || line[at] != '=') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line[at] != '"') return std::nullopt;
  std::string value;
  for (size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == '"') return value;
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  return std::nullopt;  // no closing quote
}

// The user's home folder: $HOME when set and non-empty, else the password database's entry;
// empty when neither gives one, and then there is no download folder to look for.
fs::path home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

}  // namespace

std::optional<fs::path> xdg_download_dir(const std::string& user_dirs_text, const fs::path& home) {
  std::optional<std::string> found;
  std::istringstream lines(user_dirs_text);
  // The last assignment wins, as when the file is sourced by a shell.
  for (std::string line; std::getline(lines, line);) {
    if (auto value = quoted_value(line, "XDG_DOWNLOAD_DIR")) found = std::move(value);
  }
  if (!found) return std::nullopt;
  std::string value = *found;
  fs::path folder;
  if (value == "$HOME" || value == "$HOME/") return std::nullopt;
  if (value.rfind("$HOME/", 0) == 0) {
    if (home.empty()) return std::nullopt;
    folder = home / value.substr(6);
  } else if (!value.empty() && value[0] == '/') {
    folder = value;
  } else {
    return std::nullopt;  // the convention allows only $HOME-relative or absolute paths
  }
  return folder;
}

fs::path export_folder() {
  const fs::path home = home_folder();
  if (!home.empty()) {
    const std::string user_dirs = read_file(xdg_config_home(home) / "user-dirs.dirs");
    if (auto xdg = xdg_download_dir(user_dirs, home); xdg && is_folder(*xdg)) return *xdg;
    if (fs::path downloads = home / "Downloads"; is_folder(downloads)) return downloads;
  }
  return program_paths().base_dir;
}

}  // namespace avans
