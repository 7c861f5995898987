#include "shell/leftovers.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/utf8_path.h"
#include "exports/data_backup.h"
#include "platform/atomic_file.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/key_store.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

bool lower_hex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// `name` is `prefix`, then what `middle` accepts, then `suffix`.
template <typename Middle>
bool shaped(std::string_view name, std::string_view prefix, std::string_view suffix,
            Middle middle) {
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  return middle(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

// The names each writer gives its files (the random parts as those writers make them).
bool start_file_name(std::string_view name) {  // start_file.cpp: 8 random bytes in hex
  return shaped(name, "start-", ".html", [](std::string_view m) { return lower_hex(m, 16); });
}

bool profile_name(std::string_view name) {  // window.cpp: mkdtemp's six letters and digits
  return shaped(name, "profile-", "", [](std::string_view m) {
    if (m.size() != 6) return false;
    for (char c : m) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        return false;
    }
    return true;
  });
}

bool replace_scratch_name(std::string_view name, const std::string& target) {
  // earlier versions' replace_file: "." + the target's name + "." + 8 random bytes in hex + ".tmp"
  return shaped(name, "." + target + ".", ".tmp",
                [](std::string_view m) { return lower_hex(m, 16); });
}

bool upload_name(std::string_view name) {
  // receipt_intake.cpp: a record identifier, then the user's extension: a dot and at least one
  // character, none of them a dot.
  if (name.size() < 32 || !lower_hex(name.substr(0, 32), 32)) return false;
  const std::string_view extension = name.substr(32);
  return extension.empty() || (extension.size() > 1 && extension[0] == '.' &&
                               extension.find('.', 1) == std::string_view::npos);
}

bool export_scratch_name(std::string_view name) {
  // earlier versions' exports: "." + a record identifier + ".xlsx.tmp"
  return shaped(name, ".", ".xlsx.tmp", [](std::string_view m) { return lower_hex(m, 32); });
}

bool backup_scratch_name(std::string_view name) {
  // libzip's save of a backup (exports/data_backup.cpp): the backup's own name, then "." and
  // the letters and digits of its temporary file (six of mkstemp's; eight on Windows).
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !name.starts_with(exports::kBackupStem) ||
      !name.substr(0, dot).ends_with(".zip")) {
    return false;
  }
  const std::string_view random = name.substr(dot + 1);
  if (random.size() < 6 || random.size() > 8) return false;
  for (char c : random) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

enum class Kind { file, folder };

// True when `path` is a plain file or folder of `kind` (not a link) last changed before
// `cutoff`. A time in the future is a young file: a clock set back must not make it look old.
bool old_enough(const fs::path& path, Kind kind, std::time_t cutoff) {
  const std::optional<std::time_t> written = platform::last_written(
      path, kind == Kind::file ? platform::EntryKind::plain_file : platform::EntryKind::folder);
  return written && *written < cutoff;
}

// Chrome marks the profile it runs on with the link SingletonLock -> "<host>-<pid>", and
// leaves it behind when it is killed. A profile is in use while that browser runs; on another
// host (a shared home folder) we cannot tell, and leave it alone.
bool used_by_a_running_browser(const fs::path& profile) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(profile / "SingletonLock", ec);
  if (ec) return false;  // no mark: no browser ran to the point of using it, or it ended well
  const std::string text = path_to_utf8(target);
  const std::size_t dash = text.rfind('-');
  const std::string host = platform::host_name();
  if (dash == std::string::npos || host.empty() || text.substr(0, dash) != host) {
    return true;
  }
  const std::string pid_text = text.substr(dash + 1);
  if (pid_text.empty() || pid_text.size() > 9 ||
      pid_text.find_first_not_of("0123456789") != std::string::npos) {
    return true;
  }
  const platform::ProcessId pid = static_cast<platform::ProcessId>(std::stol(pid_text));
  return pid > 0 && platform::process_exists(pid);
}

template <typename Matches, typename Remove>
void sweep(const fs::path& folder, Matches matches, Remove remove) {
  if (folder.empty()) return;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_to_utf8(it->path().filename());
    if (matches(name)) remove(it->path());
  }
}

void remove_file(const fs::path& path) { platform::remove_file(path); }

}  // namespace

LeftoverPlaces program_leftover_places(std::vector<fs::path> export_folders) {
  LeftoverPlaces places;
  const platform::ProgramPaths& paths = platform::program_paths();
  places.replaced_files.push_back(paths.settings_path);
  places.upload_folder = paths.upload_dir;
  // Each folder once: the program folder is often an export folder too.
  const auto save_folder = [&places](const fs::path& folder) {
    std::vector<fs::path>& folders = places.atomic_save_folders;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  };
  save_folder(paths.settings_path.parent_path());
  save_folder(paths.image_dir);  // the receipts' photos
  for (const fs::path& folder : export_folders) save_folder(folder);
  places.export_folders = std::move(export_folders);
  try {
    places.cache_folder = platform::user_cache_folder();
    places.replaced_files.push_back(settings::key_file_path());
    save_folder(settings::key_file_path().parent_path());
  } catch (const std::exception&) {
    // No home folder: no start files, profiles or key to look after.
  }
  return places;
}

void remove_leftovers(const LeftoverPlaces& places, std::chrono::seconds min_age) {
  try {
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(min_age.count());
    const auto old_file = [cutoff](const fs::path& p) { return old_enough(p, Kind::file, cutoff); };

    sweep(places.cache_folder, start_file_name, [&](const fs::path& p) {
      if (old_file(p) && !platform::marked_in_use(p)) remove_file(p);
    });
    sweep(places.cache_folder, profile_name, [&](const fs::path& p) {
      if (old_enough(p, Kind::folder, cutoff) && !platform::marked_in_use(p) &&
          !used_by_a_running_browser(p)) {
        std::error_code ignored;  // a part that cannot go stays for a later start
        fs::remove_all(p, ignored);
      }
    });
    for (const fs::path& target : places.replaced_files) {
      const std::string target_name = path_to_utf8(target.filename());
      sweep(
          target.parent_path(),
          [&](std::string_view name) { return replace_scratch_name(name, target_name); },
          [&](const fs::path& p) {
            if (old_file(p)) remove_file(p);
          });
    }
    sweep(places.upload_folder, upload_name, [&](const fs::path& p) {
      if (old_file(p)) remove_file(p);
    });
    for (const fs::path& folder : places.export_folders) {
      sweep(folder, export_scratch_name, [&](const fs::path& p) {
        if (old_file(p)) remove_file(p);
      });
      sweep(folder, backup_scratch_name, [&](const fs::path& p) {
        if (old_file(p)) remove_file(p);
      });
    }
    for (const fs::path& folder : places.atomic_save_folders) {
      sweep(folder, platform::is_atomic_temporary_name, [&](const fs::path& p) {
        if (old_file(p)) remove_file(p);
      });
    }
  } catch (...) {
    // Cleaning is a courtesy: whatever goes wrong here must not keep the window from opening.
  }
}

}  // namespace avans::shell
