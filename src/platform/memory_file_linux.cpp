#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/memory_file.h"

namespace avans::platform {

MemoryFile::MemoryFile(const char* name, int& error) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
  error = fd_ < 0 ? errno : 0;
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The descriptor's own name: opening it opens this file, from the start.
std::filesystem::path MemoryFile::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace avans::platform
