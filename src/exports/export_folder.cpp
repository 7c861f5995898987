/*
 * Chooses where exports are saved, evaluating the program folder even when downloads exist.
 */
#include "exports/export_folder.h"

#include "platform/environment.h"

namespace avans::exports {

std::filesystem::path export_folder() {
  return platform::downloads_folder().value_or(platform::program_paths().base_dir);
}

}  // namespace avans::exports
