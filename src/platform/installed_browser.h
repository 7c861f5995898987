// The installed browser (the window seam): which browser can show the program's window on this
// machine, and what the system asks of its command line. The window is a Chrome or Chromium app
// window; on Linux the browser is looked for on PATH under its usual names, then at its usual
// install places; on Windows it is Microsoft Edge, then Chrome, then Yandex Browser, on PATH or
// where their installers put them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace avans::platform {

// The names looked up on PATH, in order, and the absolute paths tried after them.
const std::vector<std::string>& browser_names();
const std::vector<std::filesystem::path>& well_known_browser_paths();

// The first name of `browser_names()` that resolves to an executable file on `path_env` (a
// PATH list), else the first of `well_known` that is one, else nothing. An empty entry of the
// list (the current folder) is never trusted.
std::optional<std::filesystem::path> find_browser(
    std::string_view path_env, const std::vector<std::filesystem::path>& well_known);

// find_browser on this process's PATH.
std::optional<std::filesystem::path> find_browser(
    const std::vector<std::filesystem::path>& well_known);

// True when the program runs with the system administrator's rights (root on Linux), under
// which Chrome refuses to start with its sandbox on.
bool running_as_root();

}  // namespace avans::platform
