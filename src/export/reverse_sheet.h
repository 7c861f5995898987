// The generated reverse-side sheet of form АО-1: every expense line of a report.
#pragma once

#include "common/json_text.h"

namespace avans {

// {"success": true, "path": ...} or a failure envelope.
Json py_export_excel(const Json& report_id);

}  // namespace avans
