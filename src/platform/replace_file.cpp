/*
 * Both functions write the bytes to an AtomicFile and differ only in the last step, commit() or
 * commit_if_absent(); an AtomicSaveError from any step goes through fail, which rethrows it as a
 * std::runtime_error with the path and the errno text.
 */
#include "platform/replace_file.h"

#include <string>
#include <system_error>

#include "common/utf8_path.h"
#include "platform/atomic_file.h"

namespace avans::platform {
namespace {

[[noreturn]] void fail(const AtomicSaveError& e, const std::filesystem::path& target) {
  throw std::runtime_error("Не удалось записать файл " + path_to_utf8(target) + ": " +
                           std::generic_category().message(e.error_number()));
}

}  // namespace

void replace_file(const std::filesystem::path& target, std::string_view bytes, FileMode mode) {
  try {
    AtomicFile file(target, mode);
    file.write(bytes);
    file.commit();
  } catch (const AtomicSaveError& e) {
    fail(e, target);
  }
}

bool create_file_once(const std::filesystem::path& target, std::string_view bytes, FileMode mode) {
  try {
    AtomicFile file(target, mode);
    file.write(bytes);
    return file.commit_if_absent();
  } catch (const AtomicSaveError& e) {
    // fail never returns, so this path needs no result.
    fail(e, target);
  }
}

}  // namespace avans::platform
