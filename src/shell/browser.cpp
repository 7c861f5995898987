#include "shell/browser.h"

#include <stdexcept>
#include <system_error>

#include "common/utf8_path.h"
#include "platform/installed_browser.h"
#include "platform/process.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

// The browser leads a process group of its own, so that its helpers can be told apart from
// everything else and waited for. `program` is a full path (found on PATH before).
platform::ProcessId spawn(const fs::path& program, const std::vector<std::string>& args) {
  platform::ProcessId pid = 0;
  const int error =
      platform::spawn_quietly(path_to_utf8(program), args, platform::SpawnLead::kGroup, pid);
  if (error != 0) {
    throw std::runtime_error("Не удалось запустить браузер " + path_to_utf8(program) + ": " +
                             std::generic_category().message(error));
  }
  return pid;
}

}  // namespace

void SystemBrowser::run(const std::vector<std::string>& args) {
  const auto program = platform::find_browser(well_known_);
  if (!program) throw std::runtime_error("Не найден браузер Google Chrome или Chromium");
  const platform::GroupEnd end = platform::wait_for_group(spawn(*program, args), grace_);
  if (end.failed) {
    throw std::runtime_error("Браузер завершился с ошибкой, код " + std::to_string(end.exit_code));
  }
}

}  // namespace avans::shell
