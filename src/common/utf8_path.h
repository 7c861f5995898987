// File names as the program's text: every string in the program is UTF-8, while a file name
// is the system's own (bytes on Linux, UTF-16 on Windows). A std::string turned into a path,
// or a path into a std::string, by the plain constructor or path::string() is read in the
// narrow code page of the system, which on Windows garbles every Cyrillic name; these two are
// the only crossing, on every platform alike. Nothing else in the tree calls path::string()
// or makes a path from a std::string.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace avans {

// The path that the UTF-8 text `text` names. Where names are UTF-16, text that is not
// well-formed UTF-8 throws std::filesystem::filesystem_error (a std::runtime_error).
std::filesystem::path path_from_utf8(std::string_view text);

// The name `path` as UTF-8 text. Where names are bytes it is those bytes as they are; where
// they are UTF-16, a name that is not well-formed (a lone surrogate) throws as above.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace avans
