#include <cerrno>
#include <system_error>

#include "platform/desktop_opener.h"
#include "platform/process.h"

namespace avans::platform {

// xdg-open runs with `target` as its only argument, in a session of its own (so closing the
// program's terminal or window does not end what it opened). It may run as long as the
// application it starts (some desktops' fallbacks wait for it), so nothing waits for it, and
// its exit is only collected.
std::string open_with_desktop(const std::filesystem::path& target) {
  ProcessId pid = 0;
  const int error = spawn_quietly("xdg-open", {target.native()}, SpawnLead::kSession, pid);
  if (error == ENOENT)
    return "Не удалось открыть: в системе нет программы xdg-open (пакет xdg-utils)";
  if (error != 0) return "Не удалось запустить xdg-open: " + std::generic_category().message(error);
  reap_in_background(pid);
  return {};
}

}  // namespace avans::platform
