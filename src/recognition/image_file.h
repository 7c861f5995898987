// Receipt image files: the extension rule of a file name, the MIME type an extension stands
// for, and whole-file reading and writing with messages a user can act on.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace avans {

// The last component of a path ("/" separates components).
std::string_view last_component(std::string_view path);

// The last component's part from its last dot on, provided that dot is neither its first nor
// its last character; otherwise empty. "scan.tar.JPG" gives ".JPG", ".hidden" and "name." none.
std::string file_extension(std::string_view path);

// The MIME type for an extension in any letter case; "image/jpeg" for any other or none.
std::string mime_type_for(std::string_view extension);

std::string read_whole_file(const std::filesystem::path& path);
// base64_encode(read_whole_file(path)), read and encoded a few megabytes at a time, so the file's
// bytes are never held whole beside their Base64 text.
std::string read_file_base64(const std::filesystem::path& path);

// Creates a new file readable by its owner only and writes `bytes`; refuses to replace an
// existing file. A file left half-written by a failure is the caller's to remove.
void write_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace avans
