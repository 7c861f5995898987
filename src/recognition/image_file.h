// Receipt image files: the extension rule of a file name, the MIME type an extension stands
// for, and whole-file reading and writing with messages a user can act on.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/open_file.h"

namespace avans::recognition {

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

// The same file written a piece at a time, and kept open for the caller to read it back or hand
// it on (a receipt's photo is flushed through it).
class NewFile {
 public:
  explicit NewFile(const std::filesystem::path& path);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void write(std::string_view bytes);
  const platform::OpenFile& handle() const { return file_; }
  // Where it now is, after a rename that the caller made.
  void moved_to(std::filesystem::path path) { path_ = std::move(path); }
  // Closes it, reporting what the close reports.
  void close();

 private:
  std::filesystem::path path_;
  platform::OpenFile file_;
};

// The bytes of an open file, mapped into memory rather than read: the system brings in only the
// pages that are looked at. The file must not shrink while it is mapped.
class MappedFile {
 public:
  MappedFile(const platform::OpenFile& file, const std::filesystem::path& path);

  std::string_view bytes() const { return mapping_.bytes(); }

 private:
  int error_ = 0;
  platform::FileMapping mapping_;
};

}  // namespace avans::recognition
