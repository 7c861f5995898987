#include "platform/xdg_user_dirs.h"

#include <sstream>

#include "common/utf8_path.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

std::optional<fs::path> xdg_download_dir(const std::string& user_dirs_text, const fs::path& home) {
  std::optional<std::string> found;
  std::istringstream lines(user_dirs_text);
  // The last assignment wins, as when the file is sourced by a shell.
  for (std::string line; std::getline(lines, line);) {
    if (auto value = quoted_value(line, "XDG_DOWNLOAD_DIR")) found = std::move(value);
  }
  if (!found) return std::nullopt;
  const std::string& value = *found;
  if (value == "$HOME" || value == "$HOME/") return std::nullopt;
  if (value.rfind("$HOME/", 0) == 0) {
    if (home.empty()) return std::nullopt;
    return home / path_from_utf8(value.substr(6));
  }
  if (fs::path folder = path_from_utf8(value); folder.is_absolute()) return folder;
  return std::nullopt;  // the convention allows only $HOME-relative or absolute paths
}

}  // namespace avans::platform
