// A file held open, for the callers that read, write, flush or hand on one file over several
// steps rather than by its name each time: a photo copied into the image folder while the model
// reads it, a scratch upload mapped into memory. It owns its handle (closed with the object) and
// answers errno numbers (on Windows the system's codes told as their errno match), for the
// callers to put in their own words.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace avans::platform {

class OpenFile {
 public:
  OpenFile() = default;  // holds no file
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Opens `path` for reading; with `follow_link` false, a link in its last place is refused.
  // An object that holds no file and the error number in `error` when it fails.
  static OpenFile for_reading(const std::filesystem::path& path, bool follow_link, int& error);
  // Creates `path` for reading and writing, the user's alone, only while no file or link has the
  // name (EEXIST otherwise).
  static OpenFile create_new(const std::filesystem::path& path, int& error);

  bool is_open() const { return fd_ >= 0; }
  // A second handle of the same file, with a life of its own (its position is shared).
  OpenFile duplicate(int& error) const;

  // Reads up to `size` bytes at the position: their number, 0 at the end, -1 with `error`.
  // An interrupted read is retried.
  long read_some(char* into, std::size_t size, int& error);
  // Writes all of `bytes` at the position: 0 or the error number (EBADF when none is open).
  int write_all(std::string_view bytes);
  // The size the system has for it: -1 with `error` when it cannot tell.
  long long size(int& error) const;
  // Makes the file the user's alone (0600): 0 or the error number.
  int make_private();
  // Writes what the system holds of the file to the disk: 0 or the error number.
  int flush_to_disk();
  // Closes it, reporting what the close reports (a write the system could not finish); the
  // object then holds no file. 0 or the error number (EBADF when none was open).
  int close();

  // The system's handle, for the seams beside this one.
  int native() const { return fd_; }

 private:
  explicit OpenFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Copies what `in` holds from its start into `out`, by the system where it can (between files
// of one file system, without passing the bytes through the program), and flushes `out` to the
// disk. 0, or the error number of the step that failed.
int copy_and_flush(const OpenFile& in, const OpenFile& out) noexcept;

// The bytes of an open file mapped into memory rather than read: the system brings in only the
// pages that are looked at. The file must not shrink while it is mapped.
class FileMapping {
 public:
  // Maps the whole of `file`; an empty file maps to no bytes. `error` is 0 or the error number.
  FileMapping(const OpenFile& file, int& error);
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace avans::platform
