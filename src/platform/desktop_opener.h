// The desktop's own opener: showing a saved file, or a folder, in the program the user's
// desktop chooses for it. On Linux that is xdg-open (found on PATH), started in a session of
// its own and not waited for; on Windows, the shell's "open" verb. The caller decides what may
// be opened; this only opens it.
#pragma once

#include <filesystem>
#include <string>

namespace avans::platform {

// Asks the desktop to open `target` and returns once the request is on its way: an empty text,
// or the user's message saying why it could not be made.
std::string open_with_desktop(const std::filesystem::path& target);

}  // namespace avans::platform
