// The user's own folders outside the program folder. The key at rest lives in the private
// configuration folder, so copying the program folder carries no usable key; the start file and
// the browser profile live in the private cache folder. Both follow the XDG base directories
// ($XDG_CONFIG_HOME, $XDG_CACHE_HOME, each ignored unless absolute) under the home folder.
#pragma once

#include <filesystem>

namespace avans {

// $HOME when set and absolute, else the home folder of the password database. Throws
// std::runtime_error when neither names one.
std::filesystem::path home_folder();

// $XDG_CONFIG_HOME/avans, else ~/.config/avans. Not created here.
std::filesystem::path user_config_folder();

// $XDG_CACHE_HOME/avans, else ~/.cache/avans. Not created here.
std::filesystem::path user_cache_folder();

// Creates `dir` with its missing parents; the levels it creates get mode 0700, so only the user
// can list them. An existing folder is left as it is. Throws std::runtime_error on failure.
void make_private_folder(const std::filesystem::path& dir);

}  // namespace avans
