#include "shell/startup.h"

#include <cerrno>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace avans::shell {

namespace fs = std::filesystem;

void create_upload_folder() {
  const fs::path& dir = platform::program_paths().upload_dir;
  // The receipt images are the user's data (names, ИНН, amounts): only the user may list or
  // read them. A folder made by an earlier version is closed to others too; what cannot be
  // changed (a folder of another owner) stays as it is and does not stop the program.
  const int error = platform::create_private_folder(dir);
  std::error_code ec;
  if (error == 0 && fs::is_directory(dir, ec)) {
    platform::close_to_others(dir);  // nothing to do on a folder just made
    return;
  }
  const std::string reason =
      error == 0 ? "на её месте файл" : std::generic_category().message(error);
  throw std::runtime_error("Не удалось создать папку " + path_to_utf8(dir) + ": " + reason);
}

void prompt_for_exit(std::istream& in, std::ostream& out) {
  out << "Нажмите Enter для выхода..." << std::flush;
  std::string line;
  std::getline(in, line);
}

}  // namespace avans::shell
