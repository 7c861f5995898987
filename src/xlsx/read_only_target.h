// Both exports save through a temporary file renamed over the final name. A rename needs only
// the folder's permission, so it would quietly replace a file the user made read-only, where
// an ordinary save into that file is refused. This check restores the ordinary refusal.
#pragma once

#include <filesystem>

namespace avans {

// True when `target` exists and this process may not write it.
bool is_read_only_target(const std::filesystem::path& target);

}  // namespace avans
