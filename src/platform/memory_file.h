// A file that lives in memory only and has a name that the program's own calls can open, for
// libraries that write to a file by its name (libxlsxwriter) when the bytes are wanted back in
// the program and never on the disk. It is gone when the object is. On Windows, which has no
// such file, it is a temporary file the system keeps in memory while it can.
#pragma once

#include <filesystem>

namespace avans::platform {

class MemoryFile {
 public:
  // `name` is what the system shows for it (for a person looking at the process); `error` is 0,
  // or the error number when there could be no such file.
  MemoryFile(const char* name, int& error);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The name it opens by, in this process only.
  std::filesystem::path path() const;

 private:
  int fd_;                      // Linux: the memory file's descriptor
  std::filesystem::path path_;  // Windows: the temporary file's name (no handle is kept)
};

}  // namespace avans::platform
