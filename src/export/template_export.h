// The export of a report into the АО-1 template (Excel.xlsx, else the shipped template.xlsx).
#pragma once

#include "common/json_text.h"

namespace avans {

// {"success": true, "file_data": <Base64>, "file_name": ..., "path": ...} or a failure envelope.
Json py_export_template(const Json& report_id);

}  // namespace avans
