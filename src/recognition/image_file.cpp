#include "recognition/image_file.h"

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "platform/open_file.h"

namespace avans::recognition {
namespace {

std::runtime_error file_error(const char* what, const std::filesystem::path& path, int error) {
  return std::runtime_error(std::string(what) + " «" + path_to_utf8(path) +
                            "»: " + std::generic_category().message(error));
}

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

namespace {

platform::OpenFile open_to_read(const std::filesystem::path& path) {
  int error = 0;
  platform::OpenFile file = platform::OpenFile::for_reading(path, true, error);
  if (!file.is_open()) throw file_error("Не удалось открыть файл", path, error);
  return file;
}

// Fills `into` from the file until it is full or the file ends; the number of bytes read.
std::size_t read_into(platform::OpenFile& file, const std::filesystem::path& path, char* into,
                      std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    int error = 0;
    const long n = file.read_some(into + done, size - done, error);
    if (n < 0) throw file_error("Не удалось прочитать файл", path, error);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t size_of(const platform::OpenFile& file, const std::filesystem::path& path) {
  int error = 0;
  const long long size = file.size(error);
  if (size < 0) throw file_error("Не удалось прочитать файл", path, error);
  return static_cast<std::size_t>(size);
}

}  // namespace

std::string read_whole_file(const std::filesystem::path& path) {
  platform::OpenFile file = open_to_read(path);
  std::string bytes(size_of(file, path), '\0');
  bytes.resize(read_into(file, path, bytes.data(), bytes.size()));
  // Whatever the file gained since its size was taken is read too (and files that report none).
  char more[65536];
  while (const std::size_t n = read_into(file, path, more, sizeof more)) {
    bytes.append(more, n);
    if (n < sizeof more) break;
  }
  return bytes;
}

std::string read_file_base64(const std::filesystem::path& path) {
  platform::OpenFile file = open_to_read(path);
  std::string encoded;
  encoded.reserve((size_of(file, path) + 2) / 3 * 4);
  // A whole number of Base64 groups, so that only the last piece can end in padding; above the
  // size from which the program's blocks go back to the system when freed (main's mallopt),
  // so that the piece is not kept in a worker thread's heap after the call.
  std::string piece(3 * (3 << 19), '\0');
  for (;;) {
    const std::size_t filled = read_into(file, path, piece.data(), piece.size());
    base64_append(encoded, std::string_view(piece.data(), filled));
    if (filled < piece.size()) return encoded;
  }
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  NewFile file(path);
  file.write(bytes);
  file.close();
}

NewFile::NewFile(const std::filesystem::path& path) : path_(path) {
  int error = 0;
  file_ = platform::OpenFile::create_new(path_, error);
  if (!file_.is_open()) throw file_error("Не удалось создать файл", path_, error);
}

void NewFile::write(std::string_view bytes) {
  if (const int error = file_.write_all(bytes); error != 0)
    throw file_error("Не удалось записать файл", path_, error);
}

void NewFile::close() {
  if (const int error = file_.close(); error != 0)
    throw file_error("Не удалось записать файл", path_, error);
}

MappedFile::MappedFile(const platform::OpenFile& file, const std::filesystem::path& path)
    : mapping_(file, error_) {
  if (error_ != 0) throw file_error("Не удалось прочитать файл", path, error_);
}

}  // namespace avans::recognition
