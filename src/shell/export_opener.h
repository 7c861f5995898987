// Opening a saved workbook, or the folder it lies in, on the user's desktop. The page may ask
// only for a file that this program saved during this run: the two exports' adapters hand
// their results to remember_export, which keeps the saved path in a process-wide set, and
// py_open_export refuses every other path. The desktop's own opener, xdg-open (found on PATH),
// is started directly with the path as its one argument, in a session of its own, and is not
// waited for: a helper thread only reaps it when it ends. Safe to call from several threads.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans {

// Records `result["path"]` when `result` is a success envelope with a text path; returns
// `result` unchanged either way.
Json remember_export(Json result);

// Opens `path` ("file") or its folder ("folder") with xdg-open. {"success": true} once
// xdg-open has been started, else a failure envelope: a path this run did not save, an unknown
// `what`, a file or folder that is gone, or an xdg-open that cannot be started (every failure
// is answered so, none escapes).
Json py_open_export(const Json& path, const Json& what);

}  // namespace avans
