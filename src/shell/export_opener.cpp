#include "shell/export_opener.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "common/utf8_path.h"
#include "platform/process.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

constexpr char kOpener[] = "xdg-open";

std::mutex g_saved_mutex;
std::set<std::string>& saved_paths() {
  static std::set<std::string> paths;
  return paths;
}

bool saved_in_this_run(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_saved_mutex);
  return saved_paths().count(path) > 0;
}

// Starts xdg-open with `target` as its only argument, in a session of its own (so closing the
// program's terminal or window does not end what it opened). Returns the failure's message, or
// an empty text once it has started.
std::string start_opener(const std::string& target) {
  platform::ProcessId pid = 0;
  const int error = platform::spawn_quietly(kOpener, {target}, platform::SpawnLead::kSession, pid);
  if (error == ENOENT) {
    return "Не удалось открыть: в системе нет программы xdg-open (пакет xdg-utils)";
  }
  if (error != 0) {
    return "Не удалось запустить xdg-open: " + std::generic_category().message(error);
  }
  // The opener may run as long as the application it starts (some desktops' fallbacks wait for
  // it), so the call never waits for it, and its exit is only collected.
  platform::reap_in_background(pid);
  return {};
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
  std::string target;
  std::error_code ec;
  if (what == "file") {
    if (!fs::is_regular_file(file, ec)) {
      throw std::runtime_error("Файл не найден: его переместили или удалили");
    }
    target = path_to_utf8(file);
  } else if (what == "folder") {
    if (!fs::is_directory(file.parent_path(), ec)) {
      throw std::runtime_error("Папка не найдена: её переместили или удалили");
    }
    target = path_to_utf8(file.parent_path());
  } else {
    throw std::runtime_error("Открыть можно папку (\"folder\") или файл (\"file\")");
  }
  const std::string failure = start_opener(target);
  if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace avans::shell
