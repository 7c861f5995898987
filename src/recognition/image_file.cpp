#include "recognition/image_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/base64.h"

namespace avans::recognition {
namespace {

std::runtime_error file_error(const char* what, const std::filesystem::path& path, int error) {
  return std::runtime_error(std::string(what) + " «" + path.string() +
                            "»: " + std::generic_category().message(error));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string file_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return std::string(name.substr(dot));
}

std::string mime_type_for(std::string_view extension) {
  std::string lower(extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static const std::pair<const char*, const char*> kTypes[] = {
      {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"}, {".png", "image/png"},
      {".gif", "image/gif"},   {".bmp", "image/bmp"},   {".webp", "image/webp"},
      {".tiff", "image/tiff"}, {".tif", "image/tiff"}};
  for (const auto& [ext, mime] : kTypes) {
    if (lower == ext) return mime;
  }
  return "image/jpeg";
}

std::string read_whole_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw file_error("Не удалось открыть файл", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw file_error("Не удалось прочитать файл", path, errno);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw file_error("Не удалось прочитать файл", path, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  // Whatever the file gained since fstat is read too (and files that report no size).
  char more[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw file_error("Не удалось прочитать файл", path, errno);
    if (n == 0) break;
    bytes.append(more, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::string read_file_base64(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw file_error("Не удалось открыть файл", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw file_error("Не удалось прочитать файл", path, errno);
  std::string encoded;
  encoded.reserve((static_cast<std::size_t>(st.st_size) + 2) / 3 * 4);
  // A whole number of Base64 groups, so that only the last piece can end in padding; above the
  // size from which the program's blocks go back to the system when freed (main's mallopt),
  // so that the piece is not kept in a worker thread's heap after the call.
  std::string piece(3 * (3 << 19), '\0');
  for (;;) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
      const ssize_t n = ::read(fd.get(), piece.data() + filled, piece.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw file_error("Не удалось прочитать файл", path, errno);
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    base64_append(encoded, std::string_view(piece.data(), filled));
    if (filled < piece.size()) return encoded;
  }
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  NewFile file(path);
  file.write(bytes);
  file.close();
}

NewFile::NewFile(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
  if (fd_ < 0) throw file_error("Не удалось создать файл", path_, errno);
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

void NewFile::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fd_ < 0 ? -1 : ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw file_error("Не удалось записать файл", path_, fd_ < 0 ? EBADF : errno);
    done += static_cast<std::size_t>(n);
  }
}

void NewFile::close() {
  if (::close(std::exchange(fd_, -1)) != 0)
    throw file_error("Не удалось записать файл", path_, errno);
}

MappedFile::MappedFile(int fd, const std::filesystem::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw file_error("Не удалось прочитать файл", path, errno);
  if (st.st_size == 0) return;
  void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) throw file_error("Не удалось прочитать файл", path, errno);
  data_ = data;
  size_ = static_cast<std::size_t>(st.st_size);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace avans::recognition
