/*
 * Holds one process-wide set of paths, empty until set_program_folder fills it, and hands out
 * references to it.
 */
#include "common/program_paths.h"

#include <optional>
#include <stdexcept>

namespace avans {
namespace {
std::optional<ProgramPaths> g_paths;
}

void set_program_folder(const std::filesystem::path& base_dir) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::canonical(base_dir, ec);
  // canonical reports an error for a folder that does not exist; the path is then made absolute
  // without resolving links.
  if (ec) base = std::filesystem::absolute(base_dir);
  // A repeated call assigns into the same object, so references handed out earlier see the new
  // paths.
  g_paths = ProgramPaths{base,
                         base / "web",
                         base / "ai_settings.json",
                         base / "uploads",
                         base / "receipts.db",
                         base / "receipt_images"};
}

const ProgramPaths& program_paths() {
  if (!g_paths) throw std::logic_error("program folder is not set");
  return *g_paths;
}

}  // namespace avans
