#include "platform/atomic_file.h"

#include <cerrno>
#include <system_error>

#include "common/random_hex.h"
#include "common/utf8_path.h"
#include "platform/files.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".avans-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomBytes = 8;

// A failed call that left errno at 0 still fails: it reads as an input/output error.
int reported(int error) { return error == 0 ? EIO : error; }

AtomicSaveFailure failure_of(AtomicSaveStep step, int error) {
  if (step == AtomicSaveStep::kCheck) return AtomicSaveFailure::kRefused;
  if (error == EACCES || error == EPERM || error == EROFS) return AtomicSaveFailure::kRefused;
  if (error == ENAMETOOLONG) return AtomicSaveFailure::kNameTooLong;
  return AtomicSaveFailure::kOther;
}

// The target's name as UTF-8 on every system (a Windows path would otherwise pass through the
// narrow code page).
std::string utf8_name(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

fs::path atomic_temporary_beside(const fs::path& target) {
  std::string hex;
  try {
    hex = random_hex(kRandomBytes);
  } catch (const std::exception&) {
    throw AtomicSaveError(AtomicSaveStep::kCreate, EIO, target);
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : path_from_utf8(".");
  return folder / path_from_utf8(std::string(kPrefix) + hex + std::string(kSuffix));
}

AtomicSaveError::AtomicSaveError(AtomicSaveStep step, int error_number, const fs::path& target)
    : std::runtime_error("Не удалось сохранить файл " + utf8_name(target) + ": " +
                         std::generic_category().message(reported(error_number))),
      step_(step),
      error_number_(reported(error_number)),
      failure_(failure_of(step, reported(error_number))) {}

bool is_atomic_temporary_name(std::string_view name) {
  if (name.size() != kPrefix.size() + 2 * kRandomBytes + kSuffix.size() ||
      !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return false;
  }
  for (char c : name.substr(kPrefix.size(), 2 * kRandomBytes)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Committing is the same on every system once the bytes are flushed: the rename or link
// through the files seam.
void AtomicFile::commit() {
  flush();
  if (const int error = platform::rename_file(temporary_, target_); error != 0) {
    discard();
    throw AtomicSaveError(AtomicSaveStep::kCommit, error, target_);
  }
  temporary_.clear();
}

bool AtomicFile::commit_if_absent() {
  flush();
  const int error = platform::link_file(temporary_, target_);
  const bool linked = error == 0;
  discard();
  if (!linked && error != EEXIST) throw AtomicSaveError(AtomicSaveStep::kCommit, error, target_);
  return linked;
}

}  // namespace avans::platform
