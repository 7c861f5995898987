// The window call: serve the web folder, open the start page in a Chrome app window, block
// while the window is open, then stop serving. The window is the browser process: when it
// ends, the window is closed. Around it live the start file (the launch token stays off the
// command line) and a private browser profile, both in the user's cache folder and both
// removed when the call returns.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/browser.h"
#include "shell/web_shell.h"

namespace avans::shell {

struct WindowOptions {
  std::string start_page = "index_av.html";
  int width = 1200;
  int height = 850;
  std::vector<std::string> switches = {"--disable-http-cache"};
};

// The browser's switches: the app window on `app_url`, its size, the extra switches, the
// private profile, no first-run pages, the Russian language, and --no-sandbox only when running as
// root (Chrome refuses to start as root with its sandbox on).
std::vector<std::string> browser_arguments(const std::string& app_url, const WindowOptions& options,
                                           const std::filesystem::path& profile_dir, bool as_root);

// Starts `shell` (a port that cannot be bound fails here), calls `once_serving` when given,
// writes the start file, runs `browser` and returns when it ends. Every failure (port, start
// file, browser, and whatever `once_serving` throws) is thrown as std::runtime_error: a
// failure of the window call. Serving has stopped when this returns.
//
// `once_serving` is the place for work that must not run while another copy of the program
// is running, such as removing the leftovers of earlier runs: holding the port proves that no
// other copy is.
void run_window(WebShell& shell, const WindowOptions& options, BrowserProcess& browser,
                const std::function<void()>& once_serving = nullptr);

}  // namespace avans::shell
