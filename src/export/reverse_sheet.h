// The generated reverse-side sheet of form АО-1: every expense line of a report.
#pragma once

#include "common/json_text.h"
#include "export/export_clock.h"

namespace avans {

// {"success": true, "path": ...} or a failure envelope. The file is named by the local date
// that `now` gives (the system clock when none is passed).
Json py_export_excel(const Json& report_id);
Json py_export_excel(const Json& report_id, const ExportClock& now);

}  // namespace avans
