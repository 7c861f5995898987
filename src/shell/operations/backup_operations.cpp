/*
 * Saves, lists and restores backups in the export folder, which is looked up anew on each call.
 * Each body runs inside enveloped, so an exception becomes the page's failure answer. Paths leave
 * as UTF-8 text, and py_restore turns such text back into a path.
 */
#include "shell/operations/backup_operations.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/local_time.h"
#include "common/utf8_path.h"
#include "exports/data_backup.h"
#include "exports/export_folder.h"
#include "shell/operations/envelope.h"

namespace avans::shell {
namespace fs = std::filesystem;

Json py_backup() {
  return enveloped([&] {
    const fs::path saved = exports::save_backup(exports::export_folder());
    Json result = Json::object();
    result["success"] = true;
    result["path"] = path_to_utf8(saved);
    result["file_name"] = path_to_utf8(saved.filename());
    return result;
  });
}

Json py_list_backups() {
  return enveloped([&] {
    const std::string stem = exports::kBackupStem;
    Json backups = Json::array();
    std::error_code ec;
    // With the error-code forms, a folder that cannot be read gives an empty list, and an error
    // midway ends the loop with the backups found so far.
    for (fs::directory_iterator it(exports::export_folder(), ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = path_to_utf8(it->path().filename());
      std::error_code kind;
      // rfind with position 0 tests only the start of the name. The length test must precede
      // substr, since size() - 4 would wrap around for a shorter name.
      if (!it->is_regular_file(kind) || name.rfind(stem, 0) != 0 || name.size() < 4 ||
          name.substr(name.size() - 4) != ".zip") {
        continue;
      }
      const auto written = it->last_write_time(kind);
      // File times run on a clock with its own epoch, so the file's age is carried over to the
      // system clock: one written 90 seconds ago becomes the system's now minus 90 seconds.
      const auto when = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
      backups.push_back({{"path", path_to_utf8(it->path())},
                         {"file_name", name},
                         {"size", static_cast<std::uint64_t>(it->file_size(kind))},
                         {"modified", local_timestamp(when).substr(0, 19)}});
    }
    // Compares the times as text in descending order; backups with equal times come in no fixed
    // order.
    std::sort(backups.begin(), backups.end(), [](const Json& a, const Json& b) {
      return a["modified"].get<std::string>() > b["modified"].get<std::string>();
    });
    Json result = Json::object();
    result["success"] = true;
    result["backups"] = std::move(backups);
    return result;
  });
}

Json py_restore(const Json& path) {
  return enveloped([&] {
    // The type is tested first, because get would throw the JSON library's own message for null or
    // a number.
    if (!path.is_string() || path.get<std::string>().empty())
      throw std::runtime_error("Не указан файл резервной копии");
    const exports::RestoreDone done =
        exports::restore_backup(path_from_utf8(path.get<std::string>()), exports::export_folder());
    Json result = Json::object();
    result["success"] = true;
    result["replaced_copy"] = path_to_utf8(done.replaced_copy);
    result["photos"] = done.photos;
    return result;
  });
}

}  // namespace avans::shell
