#include "store/receipt_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/record_id.h"
#include "platform/atomic_file.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "store/connection.h"

namespace avans::store {
namespace {

namespace fs = std::filesystem;

struct ImageType {
  std::string_view mime_type;
  std::string_view extension;
};

// The MIME types the intake sends images as, each with the one extension its photos get.
constexpr std::array<ImageType, 6> kImageTypes = {{
    {"image/jpeg", ".jpg"},
    {"image/png", ".png"},
    {"image/gif", ".gif"},
    {"image/bmp", ".bmp"},
    {"image/webp", ".webp"},
    {"image/tiff", ".tiff"},
}};

const ImageType& type_of(std::string_view mime_type) {
  for (const ImageType& t : kImageTypes) {
    if (t.mime_type == mime_type) return t;
  }
  return kImageTypes[0];
}

fs::path image_path(std::string_view receipt_id, const ImageType& type) {
  return platform::program_paths().image_dir /
         (std::string(receipt_id) + std::string(type.extension));
}

// The record identifier a photo's file name carries, or empty for any other name.
std::string_view photo_stem(std::string_view name) {
  for (const ImageType& t : kImageTypes) {
    if (name.size() == 32 + t.extension.size() && name.ends_with(t.extension) &&
        is_record_id(name.substr(0, 32))) {
      return name.substr(0, 32);
    }
  }
  return {};
}

void make_image_folder() {
  const fs::path& dir = platform::program_paths().image_dir;
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return;
  throw std::runtime_error("Не удалось создать папку " + dir.string() + ": " +
                           std::generic_category().message(errno));
}

// One photo per receipt: a copy of another type kept before would be served first.
void remove_other_types(std::string_view receipt_id, const ImageType& kept) {
  for (const ImageType& other : kImageTypes) {
    if (other.extension != kept.extension) ::unlink(image_path(receipt_id, other).c_str());
  }
}

// Reads a whole regular file; nothing when it does not exist.
std::optional<std::string> read_if_present(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error("Не удалось прочитать изображение чека " + path.string() + ": " +
                             std::generic_category().message(errno));
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw std::runtime_error("Не удалось прочитать изображение чека " + path.string() + ": " +
                               std::generic_category().message(error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Copies what `in` holds into `out` and flushes it; 0, or the errno of the step that failed.
int copy_and_flush(int in, int out) noexcept {
  off_t in_at = 0, out_at = 0;
  for (bool kernel_copy = true;;) {
    ssize_t n = -1;
    if (kernel_copy) {
      n = ::copy_file_range(in, &in_at, out, &out_at, std::size_t{1} << 30, 0);
      if (n < 0 && errno != EINTR) {
        kernel_copy = false;  // not between these file systems: through a buffer
        continue;
      }
    } else {
      char buffer[1 << 16];
      n = ::pread(in, buffer, sizeof buffer, in_at);
      for (ssize_t done = 0; n > 0 && done < n;) {
        const ssize_t w = ::pwrite(out, buffer + done, static_cast<std::size_t>(n - done), out_at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w == 0 ? EIO : errno;
        done += w;
        out_at += w;
      }
      if (n > 0) in_at += n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
  }
  return ::fsync(out) == 0 ? 0 : errno;
}

bool receipt_exists(Connection& db, std::string_view receipt_id) {
  Statement select(db, "SELECT 1 FROM receipts WHERE id = ?");
  select.bind(1, std::string(receipt_id));
  return select.step();
}

}  // namespace

void keep_receipt_image(std::string_view receipt_id, const ReceiptPhoto& photo) {
  if (!is_record_id(receipt_id)) {
    throw std::runtime_error("Изображение чека не сохранено: неверный идентификатор чека");
  }
  const ImageType& type = type_of(photo.mime_type);
  make_image_folder();
  platform::AtomicFile file(image_path(receipt_id, type), 0600);
  file.write(photo.bytes);
  file.commit();
  remove_other_types(receipt_id, type);
}

ReceiptImageSave::ReceiptImageSave(const fs::path& file, int fd, std::string_view mime_type)
    : mime_type_(mime_type) {
  int in = -1, out = -1;
  try {
    receipt_id_ = new_record_id();
    make_image_folder();
    target_ = image_path(receipt_id_, type_of(mime_type));
    temporary_ = platform::atomic_temporary_beside(target_);
    // The link shares the file's data, which a flush through any descriptor of it writes out.
    // Where there can be no link, a file of the photo's own is made and filled.
    if (platform::link_file(file, temporary_) != 0) {
      out = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (out < 0) {
        const int error = errno;
        temporary_.clear();
        throw platform::AtomicSaveError(platform::AtomicSaveStep::kCreate, error, target_);
      }
    }
    in = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (in < 0) throw platform::AtomicSaveError(platform::AtomicSaveStep::kWrite, errno, target_);
    // A linked photo is the file itself, and is closed to others as every photo is.
    if (out < 0 && ::fchmod(in, 0600) != 0) {
      const int error = errno;
      ::close(in);
      throw platform::AtomicSaveError(platform::AtomicSaveStep::kWrite, error, target_);
    }
  } catch (...) {
    if (out >= 0) ::close(out);
    failed_ = std::current_exception();
    discard();
    return;
  }
  const auto flush = [error = error_, in, out] {
    *error = out < 0 ? (::fsync(in) == 0 ? 0 : errno) : copy_and_flush(in, out);
    if (out >= 0 && ::close(out) != 0 && *error == 0) *error = errno;
    ::close(in);
  };
  try {
    flusher_ = std::thread(flush);
  } catch (const std::system_error&) {
    flush();  // no thread to be had: the call waits for the disk as it did before
  }
}

// A photo that is not kept is not waited for: the flush ends on its own, on descriptors and a
// result of its own.
ReceiptImageSave::~ReceiptImageSave() {
  discard();
  if (flusher_.joinable()) flusher_.detach();
}

void ReceiptImageSave::join() noexcept {
  if (flusher_.joinable()) flusher_.join();
}

void ReceiptImageSave::discard() noexcept {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void ReceiptImageSave::commit() {
  join();
  if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
  if (temporary_.empty())
    throw platform::AtomicSaveError(platform::AtomicSaveStep::kWrite, EBADF, target_);
  if (*error_ != 0) {
    discard();
    throw platform::AtomicSaveError(platform::AtomicSaveStep::kWrite, *error_, target_);
  }
  if (const int error = platform::rename_file(temporary_, target_); error != 0) {
    discard();
    throw platform::AtomicSaveError(platform::AtomicSaveStep::kCommit, error, target_);
  }
  temporary_.clear();
  remove_other_types(receipt_id_, type_of(mime_type_));
}

std::optional<ReceiptPhoto> find_receipt_image(const RecordId& receipt_id) {
  const std::optional<std::string_view> stem = receipt_id.file_stem();
  if (!stem) return std::nullopt;
  const std::string_view id = *stem;
  for (const ImageType& t : kImageTypes) {
    if (std::optional<std::string> bytes = read_if_present(image_path(id, t))) {
      return ReceiptPhoto{std::move(*bytes), std::string(t.mime_type)};
    }
  }
  return std::nullopt;
}

void remove_receipt_images(const std::vector<std::string>& receipt_ids) noexcept {
  try {
    for (const std::string& id : receipt_ids) {
      if (!is_record_id(id)) continue;
      for (const ImageType& t : kImageTypes) ::unlink(image_path(id, t).c_str());
    }
  } catch (...) {
    // No program folder set: there are no photos to remove.
  }
}

void remove_orphan_receipt_images(std::chrono::seconds min_age) noexcept {
  try {
    const fs::path& dir = platform::program_paths().image_dir;
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(min_age.count());
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      struct stat st {};
      if (photo_stem(name).empty() || ::lstat(it->path().c_str(), &st) != 0) continue;
      // A time in the future is a young file: a clock set back must not make it look old.
      if (S_ISREG(st.st_mode) && st.st_mtime < cutoff) candidates.push_back(it->path());
    }
    if (candidates.empty()) return;
    Connection db;
    for (const fs::path& path : candidates) {
      const std::string name = path.filename().string();
      if (!receipt_exists(db, photo_stem(name))) ::unlink(path.c_str());
    }
  } catch (...) {
    // Cleaning is a courtesy: what cannot be checked now stays for a later start.
  }
}

}  // namespace avans::store
