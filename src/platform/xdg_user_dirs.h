// The XDG user-dirs.dirs file, which names the desktop's own folders ("~/Загрузки" for the
// download folder on a Russian desktop): lines `XDG_<NAME>_DIR="value"` that a shell may source.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace avans::platform {

// The XDG download folder that `user_dirs_text` (the content of user-dirs.dirs) names, with
// "$HOME" expanded to `home`; nothing when the file does not set it, or sets it to the home
// folder itself (which, by the XDG convention, disables it).
std::optional<std::filesystem::path> xdg_download_dir(const std::string& user_dirs_text,
                                                      const std::filesystem::path& home);

}  // namespace avans::platform
