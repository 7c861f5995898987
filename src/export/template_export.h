// The template export of one report (behind py_export_template) into the АО-1 template
// (Excel.xlsx, else the shipped template.xlsx): gathers the report, its receipts, its employee
// and the organisation, opens the template, fills it and saves
// "АО-1_<safe_number>_<YYYYMMDD_HHMM>.xlsx" in the export folder, retrying once with seconds in
// the name when the save is refused for lack of permission. Expected failures come back as
// envelopes; an unexpected one prints its trace to standard error and comes back with its
// own message. The template file is only read.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "export/export_clock.h"

namespace avans {

namespace xlsx {
class Workbook;
}

// The outside world of the export, replaceable in tests: the clock and the save.
struct TemplateExportHooks {
  ExportClock now;
  std::function<void(const xlsx::Workbook&, const std::filesystem::path&)> save;
};

// {"success": true, "path": ...} or {"success": false, "error": ...}. `template_path` (text
// or null) comes before the three fixed names in the program folder when something exists
// there.
Json export_to_template(const Json& report_id, const Json& template_path = nullptr);
Json export_to_template(const Json& report_id, const Json& template_path,
                        const TemplateExportHooks& hooks);

// The fixed template names in the program folder, in the order they are tried.
const std::vector<std::string>& fixed_template_names();

// {"success": true, "file_data": <Base64>, "file_name": ..., "path": ...} or a failure envelope.
Json py_export_template(const Json& report_id);

}  // namespace avans
