// The browser that shows the window. BrowserProcess is the seam: the window call hands it the
// switches and waits on it, and tests replace it with a fake. SystemBrowser finds Chrome or
// Chromium on this machine, starts it and waits until its process ends, which is when the
// window is closed (the private profile keeps Chrome from handing the window to another
// running Chrome and exiting at once).
#pragma once

#include <chrono>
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

// How long the helpers of a browser whose main process has ended may go on before they are
// asked to end (SIGTERM), and how long each later step waits: SIGTERM unheeded brings SIGKILL,
// and what SIGKILL has not ended after that is left behind.
struct HelperGrace {
  std::chrono::milliseconds before_term{3000};
  std::chrono::milliseconds before_kill{2000};
  std::chrono::milliseconds after_kill{2000};
};

class SystemBrowser : public BrowserProcess {
 public:
  // Looks on PATH first, then at `well_known`.
  explicit SystemBrowser(std::vector<std::filesystem::path> well_known = well_known_browser_paths(),
                         HelperGrace grace = {})
      : well_known_(std::move(well_known)), grace_(grace) {}

  // The browser runs in a process group of its own, and run() returns only when the whole
  // group has ended: Chrome's helpers (zygotes, renderers, GPU process) outlive its main
  // process by a second or two and go on writing into the profile, which the caller removes
  // next. Helpers that linger past the grace are ended. While the browser runs, SIGINT,
  // SIGTERM and SIGHUP to the program close the window (the browser gets SIGTERM) so that the
  // program ends through its normal path; during the wait for the helpers they end the helpers
  // at once. A browser killed by a signal has had its window closed: that is no failure.
  void run(const std::vector<std::string>& args) override;

 private:
  std::vector<std::filesystem::path> well_known_;
  HelperGrace grace_;
};

}  // namespace avans
