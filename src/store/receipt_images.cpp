#include "store/receipt_images.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/record_id.h"
#include "common/utf8_path.h"
#include "platform/atomic_file.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/open_file.h"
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
         path_from_utf8(std::string(receipt_id) + std::string(type.extension));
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
  if (const int error = platform::create_private_folder(dir); error != 0) {
    throw std::runtime_error("Не удалось создать папку " + path_to_utf8(dir) + ": " +
                             std::generic_category().message(error));
  }
}

// One photo per receipt: a copy of another type kept before would be served first.
void remove_other_types(std::string_view receipt_id, const ImageType& kept) {
  for (const ImageType& other : kImageTypes) {
    if (other.extension != kept.extension) platform::remove_file(image_path(receipt_id, other));
  }
}

// Reads a whole regular file; nothing when it does not exist.
std::optional<std::string> read_if_present(const fs::path& path) {
  int error = 0;
  platform::OpenFile file = platform::OpenFile::for_reading(path, false, error);
  if (!file.is_open()) {
    if (error == ENOENT) return std::nullopt;
    throw std::runtime_error("Не удалось прочитать изображение чека " + path_to_utf8(path) + ": " +
                             std::generic_category().message(error));
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const long n = file.read_some(buffer, sizeof buffer, error);
    if (n < 0) {
      throw std::runtime_error("Не удалось прочитать изображение чека " + path_to_utf8(path) +
                               ": " + std::generic_category().message(error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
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

ReceiptImageSave::ReceiptImageSave(const fs::path& file, const platform::OpenFile& open,
                                   std::string_view mime_type)
    : mime_type_(mime_type) {
  // The handles the flush works on, shared with the thread that may outlive the object.
  struct Handles {
    platform::OpenFile in, out;  // no `out` when the photo is a link to the file itself
  };
  const auto handles = std::make_shared<Handles>();
  try {
    receipt_id_ = new_record_id();
    make_image_folder();
    target_ = image_path(receipt_id_, type_of(mime_type));
    temporary_ = platform::atomic_temporary_beside(target_);
    // The link shares the file's data, which a flush through any handle of it writes out.
    // Where there can be no link, a file of the photo's own is made and filled.
    int error = 0;
    if (platform::link_file(file, temporary_) != 0) {
      handles->out = platform::OpenFile::create_new(temporary_, error);
      if (!handles->out.is_open()) {
        temporary_.clear();
        throw platform::AtomicSaveError(platform::AtomicSaveStep::kCreate, error, target_);
      }
    }
    handles->in = open.duplicate(error);
    if (!handles->in.is_open())
      throw platform::AtomicSaveError(platform::AtomicSaveStep::kWrite, error, target_);
    // A linked photo is the file itself, and is closed to others as every photo is.
    if (!handles->out.is_open() && (error = handles->in.make_private()) != 0)
      throw platform::AtomicSaveError(platform::AtomicSaveStep::kWrite, error, target_);
  } catch (...) {
    *handles = Handles{};
    failed_ = std::current_exception();
    discard();
    return;
  }
  const auto flush = [error = error_, handles] {
    Handles& h = *handles;
    *error = h.out.is_open() ? platform::copy_and_flush(h.in, h.out) : h.in.flush_to_disk();
    if (h.out.is_open()) {
      if (const int closed = h.out.close(); closed != 0 && *error == 0) *error = closed;
    }
    h.in = platform::OpenFile{};
  };
  try {
    flusher_ = std::thread(flush);
  } catch (const std::system_error&) {
    flush();  // no thread to be had: the call waits for the disk as it did before
  }
}

// A photo that is not kept is not waited for: the flush ends on its own, on descriptors and a
// result of its own. Where a removed name stays while a handle is open (Windows), the flush's
// handle of the scratch file would keep its name in the scratch folder after the call that
// removed it returned, so there the flush is waited for.
ReceiptImageSave::~ReceiptImageSave() {
  if (platform::removed_names_wait_for_handles()) join();
  discard();
  if (flusher_.joinable()) flusher_.detach();
}

void ReceiptImageSave::join() noexcept {
  if (flusher_.joinable()) flusher_.join();
}

void ReceiptImageSave::discard() noexcept {
  if (!temporary_.empty()) platform::remove_file(temporary_);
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
      for (const ImageType& t : kImageTypes) platform::remove_file(image_path(id, t));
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
      const std::string name = path_to_utf8(it->path().filename());
      if (photo_stem(name).empty()) continue;
      // A time in the future is a young file: a clock set back must not make it look old.
      const std::optional<std::time_t> written =
          platform::last_written(it->path(), platform::EntryKind::plain_file);
      if (written && *written < cutoff) candidates.push_back(it->path());
    }
    if (candidates.empty()) return;
    Connection db;
    for (const fs::path& path : candidates) {
      const std::string name = path_to_utf8(path.filename());
      if (!receipt_exists(db, photo_stem(name))) platform::remove_file(path);
    }
  } catch (...) {
    // Cleaning is a courtesy: what cannot be checked now stays for a later start.
  }
}

}  // namespace avans::store
