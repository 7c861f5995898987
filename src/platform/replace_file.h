// The settings file's and the key file's whole-file writes, saved through AtomicFile (see
// platform/atomic_file.h), with their failures in the words the settings page shows.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/atomic_file.h"

namespace avans::platform {

// Replaces `target` with `bytes` by renaming the new file over it; the file gets `mode` (before
// the umask). A target that exists but may not be written (a read-only file) is refused, as an
// in-place write would be. Throws std::runtime_error naming the file and the system's reason.
void replace_file(const std::filesystem::path& target, std::string_view bytes, FileMode mode);

// Gives `bytes` the name `target` only when no file has that name yet (link, not rename), so
// of two writers at the same moment exactly one wins. Returns false when `target` exists.
// Throws std::runtime_error on any other failure.
bool create_file_once(const std::filesystem::path& target, std::string_view bytes, FileMode mode);

}  // namespace avans::platform
