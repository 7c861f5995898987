// The browser that shows the window. BrowserProcess is the seam: the window call hands it the
// switches and waits on it, and tests replace it with a fake. SystemBrowser finds Chrome or
// Chromium on this machine (platform/window.h), starts it and waits until its process group
// ends (platform/process.h), which is when the window is closed (the private profile keeps
// Chrome from handing the window to another running Chrome and exiting at once).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/installed_browser.h"
#include "platform/process.h"

namespace avans::shell {

class BrowserProcess {
 public:
  virtual ~BrowserProcess() = default;
  // Runs the browser with `args` (without the program name) and blocks until it ends. Throws
  // std::runtime_error when it cannot be found or started, or ends with a failure status.
  virtual void run(const std::vector<std::string>& args) = 0;
};

// How long the browser's helpers may outlive it (see platform/process.h).
using platform::HelperGrace;

class SystemBrowser : public BrowserProcess {
 public:
  // Looks on PATH first, then at `well_known`.
  explicit SystemBrowser(
      std::vector<std::filesystem::path> well_known = platform::well_known_browser_paths(),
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

}  // namespace avans::shell
