/*
 * Keeps the UTF-8 text of each remembered path in a set that lasts as long as the process, and
 * opens a path only when its text is in that set. A path must therefore go through remember_export
 * before open_export accepts it. After that check the disk is looked at, the file or its parent
 * becomes the target, and the desktop's opener gets it.
 */
#include "shell/export_opener.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "common/utf8_path.h"
#include "platform/desktop_opener.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

std::mutex g_saved_mutex;
// Use the returned reference only while holding g_saved_mutex, as both callers do.
std::set<std::string>& saved_paths() {
  static std::set<std::string> paths;
  return paths;
}

bool saved_in_this_run(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_saved_mutex);
  return saved_paths().count(path) > 0;
}

}  // namespace

void remember_export(const fs::path& saved) {
  std::lock_guard<std::mutex> lock(g_saved_mutex);
  saved_paths().insert(path_to_utf8(saved));
}

void open_export(const std::string& path, std::string_view what) {
  // Only the very text an export answered with counts: no path is resolved or tidied, so no
  // other spelling can lead anywhere else.
  if (!saved_in_this_run(path)) throw std::runtime_error("Этот файл не был сохранён программой");
  const fs::path file = path_from_utf8(path);
  fs::path target;
  std::error_code ec;
  if (what == "file") {
    // With `ec` a filesystem error gives false instead of throwing, so it ends in this same
    // message.
    if (!fs::is_regular_file(file, ec)) {
      throw std::runtime_error("Файл не найден: его переместили или удалили");
    }
    target = file;
  } else if (what == "folder") {
    if (!fs::is_directory(file.parent_path(), ec)) {
      throw std::runtime_error("Папка не найдена: её переместили или удалили");
    }
    target = file.parent_path();
  } else {
    throw std::runtime_error("Открыть можно папку (\"folder\") или файл (\"file\")");
  }
  const std::string failure = platform::open_with_desktop(target);
  if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace avans::shell
