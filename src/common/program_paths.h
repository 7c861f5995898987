// The program folder and the fixed paths under it. Start-up fixes them once from the folder of
// the running executable; tests point them at a scratch folder. Every subsystem that touches a
// file of the program folder asks here, so no path is spelt twice.
// Not thread-safe to change: set once before any operation runs.
#pragma once

#include <filesystem>

namespace avans {

struct ProgramPaths {
  std::filesystem::path base_dir;       // BASE_DIR: the program folder, absolute, links resolved
  std::filesystem::path web_dir;        // WEB_DIR: "web"
  std::filesystem::path settings_path;  // SETTINGS_PATH: "ai_settings.json"
  std::filesystem::path upload_dir;     // UPLOAD_DIR: "uploads"
  std::filesystem::path db_path;        // DB_PATH: "receipts.db"
  std::filesystem::path image_dir;      // "receipt_images": the photos kept beside receipts
};

// Fixes every path under `base_dir` (made absolute with links resolved when it exists).
void set_program_folder(const std::filesystem::path& base_dir);

// The paths fixed last; throws std::logic_error when no folder was set.
const ProgramPaths& program_paths();

}  // namespace avans
