// The template export of one report into the АО-1 template (Excel.xlsx, else the shipped
// template.xlsx): gathers the report, its receipts, its employee and the organisation, opens
// the template, fills it and saves "АО-1_<safe_number>_<YYYYMMDD_HHMM>.xlsx" in the export
// folder, retrying once with seconds in the name when the save is refused for lack of
// permission. The result is the saved file; every failure is thrown with the message the user
// is shown. Expected failures (no report, no receipts, no template) are TemplateExportRefused
// and leave no trace; an unexpected one prints its trace to standard error first. The template
// file is only read.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/record_id.h"
#include "exports/export_clock.h"

namespace avans::xlsx {
class Workbook;
}  // namespace avans::xlsx

namespace avans::exports {

// An export that what is stored cannot make: its message is the user's.
class TemplateExportRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outside world of the export, replaceable in tests: the clock and the save.
struct TemplateExportHooks {
  ExportClock now;
  std::function<void(const xlsx::Workbook&, const std::filesystem::path&)> save;
};

// The path saved. `template_path`, when given and not empty, comes before the three fixed names
// in the program folder when something exists there. Throws TemplateExportRefused for the
// expected failures, std::runtime_error with the innermost failure's message for the others.
std::filesystem::path export_to_template(
    const RecordId& report_id, const std::optional<std::filesystem::path>& template_path = {});
std::filesystem::path export_to_template(const RecordId& report_id,
                                         const std::optional<std::filesystem::path>& template_path,
                                         const TemplateExportHooks& hooks);

// The fixed template names in the program folder, in the order they are tried.
const std::vector<std::string>& fixed_template_names();

// A saved template export and its bytes as written (kept, not read back).
struct SavedTemplateExport {
  std::filesystem::path path;
  std::string bytes;
};

// The export the program's page asks for: Excel.xlsx in the program folder first, then the
// fixed names. Throws as export_to_template does.
SavedTemplateExport export_template_with_bytes(const RecordId& report_id);

}  // namespace avans::exports
