/*
 * Looks for a browser by trying each of a fixed list of names in the folders of a PATH list, and
 * only after that a list of absolute paths. The one-argument find_browser takes PATH from the
 * environment and passes it to the two-argument one, which gets both inputs from its caller. Both
 * stages accept a candidate by the same file check, and no program is started to test it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/installed_browser.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

bool is_executable_file(const fs::path& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a program passes. The regular-file test is needed
  // because access also grants X_OK on a folder that may be searched.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> on_path(std::string_view path_env, const std::string& name) {
  while (true) {
    const std::size_t colon = path_env.find(':');
    // Without a further colon substr takes the whole rest, so the last entry is still tried before
    // the loop ends: "/a::/b" gives "/a", "" and "/b".
    const std::string_view dir = path_env.substr(0, colon);
    // An empty PATH entry means the current directory, which a program should never trust.
    if (!dir.empty()) {
      const fs::path candidate = fs::path(dir) / name;
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_env.remove_prefix(colon + 1);
  }
}

}  // namespace

const std::vector<std::string>& browser_names() {
  static const std::vector<std::string> names = {"google-chrome", "google-chrome-stable",
                                                 "chromium", "chromium-browser"};
  return names;
}

const std::vector<fs::path>& well_known_browser_paths() {
  static const std::vector<fs::path> paths = {
      "/usr/bin/google-chrome", "/usr/bin/google-chrome-stable", "/opt/google/chrome/chrome",
      "/usr/bin/chromium",      "/usr/bin/chromium-browser",     "/snap/bin/chromium",
  };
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
  // An unset PATH counts as an empty list, which leaves only well_known to try.
  return find_browser(process_variable("PATH").value_or(""), well_known);
}

bool running_as_root() { return ::geteuid() == 0; }

}  // namespace avans::platform
