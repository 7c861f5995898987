// Whole-file writes that never leave a half-written file under the final name: the bytes go to
// a new file in the same folder and are flushed to disk before the new file takes the final
// name. A failure at any step removes the new file and leaves the old one as it was.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace avans {

// Replaces `target` with `bytes` by renaming the new file over it; the file gets `mode` (before
// the umask). A target that exists but may not be written (a read-only file) is refused, as an
// in-place write would be. Throws std::runtime_error naming the file and the system's reason.
void replace_file(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

// Gives `bytes` the name `target` only when no file has that name yet (link, not rename), so
// of two writers at the same moment exactly one wins. Returns false when `target` exists.
// Throws std::runtime_error on any other failure.
bool create_file_once(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

}  // namespace avans
