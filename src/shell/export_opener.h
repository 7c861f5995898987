// Opening a saved workbook, or the folder it lies in, on the user's desktop. Only a file that
// this program saved during this run may be opened: the exports' adapters hand each saved path
// to remember_export, which keeps it in a process-wide set, and open_export refuses every other
// path. The desktop's own opener, xdg-open (found on PATH), is started directly with the path
// as its one argument, in a session of its own, and is not waited for: a helper thread only
// reaps it when it ends. Safe to call from several threads.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace avans::shell {

// Records `saved` as a file this run saved.
void remember_export(const std::filesystem::path& saved);

// Opens `path` ("file") or its folder ("folder") with xdg-open, and returns once xdg-open has
// been started. Throws std::runtime_error with the user's message otherwise: a path this run
// did not save (an empty one never is), an unknown `what`, a file or folder that is gone, or an
// xdg-open that cannot be started.
void open_export(const std::string& path, std::string_view what);

}  // namespace avans::shell
