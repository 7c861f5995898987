// The browser that shows the window. BrowserProcess is the seam: the window call hands it the
// switches and waits on it, and tests replace it with a fake. SystemBrowser finds Chrome or
// Chromium on this machine, starts it and waits until its process ends, which is when the
// window is closed (the private profile keeps Chrome from handing the window to another
// running Chrome and exiting at once).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace avans {

class BrowserProcess {
 public:
  virtual ~BrowserProcess() = default;
  // Runs the browser with `args` (without the program name) and blocks until it ends. Throws
  // std::runtime_error when it cannot be found or started, or ends with a failure status.
  virtual void run(const std::vector<std::string>& args) = 0;
};

// The names looked up on PATH, in order, and the absolute paths tried after them.
const std::vector<std::string>& browser_names();
const std::vector<std::filesystem::path>& well_known_browser_paths();

// The first name of `browser_names()` that resolves to an executable file on `path_env` (a
// colon-separated PATH), else the first of `well_known` that is one, else nothing.
std::optional<std::filesystem::path> find_browser(
    std::string_view path_env, const std::vector<std::filesystem::path>& well_known);

class SystemBrowser : public BrowserProcess {
 public:
  // Looks on PATH first, then at `well_known`.
  explicit SystemBrowser(std::vector<std::filesystem::path> well_known = well_known_browser_paths())
      : well_known_(std::move(well_known)) {}

  // While the browser runs, SIGINT, SIGTERM and SIGHUP to the program close the window
  // (the browser gets SIGTERM) so that the program ends through its normal path. A browser
  // killed by a signal has had its window closed: that is no failure.
  void run(const std::vector<std::string>& args) override;

 private:
  std::vector<std::filesystem::path> well_known_;
};

}  // namespace avans
