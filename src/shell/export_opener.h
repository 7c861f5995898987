// Opening a saved workbook, or the folder it lies in, on the user's desktop. Only a file that
// this program saved during this run may be opened: the exports' adapters hand each saved path
// to remember_export, which keeps it in a process-wide set, and open_export refuses every other
// path. The desktop's own opener (platform/desktop_opener.h) then shows it. Safe to call from
// several threads.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace avans::shell {

// Records `saved` as a file this run saved.
void remember_export(const std::filesystem::path& saved);

// Opens `path` ("file") or its folder ("folder") on the desktop, and returns once the desktop's
// opener has it. Throws std::runtime_error with the user's message otherwise: a path this run
// did not save (an empty one never is), an unknown `what`, a file or folder that is gone, or an
// opener that cannot be started.
void open_export(const std::string& path, std::string_view what);

}  // namespace avans::shell
