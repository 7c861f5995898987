// The export folder, where both exports save their workbooks: the user's download folder when
// there is one, otherwise the program folder. On Linux the download folder that the user's XDG
// settings name (XDG_DOWNLOAD_DIR in user-dirs.dirs, "~/Загрузки" on a Russian desktop) comes
// first when it exists; then "Downloads" under the home folder. Read afresh on every call, so a
// folder created while the program runs is used by the next export.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace avans {

// The folder to save exports into; never empty. Falls back to program_paths().base_dir.
std::filesystem::path export_folder();

// The XDG download folder that `user_dirs_text` (the content of user-dirs.dirs) names, with
// "$HOME" expanded to `home`; nothing when the file does not set it, or sets it to the home
// folder itself (which, by the XDG convention, disables it).
std::optional<std::filesystem::path> xdg_download_dir(const std::string& user_dirs_text,
                                                      const std::filesystem::path& home);

}  // namespace avans
