// The generated reverse-side sheet of form АО-1: every expense line of a report, saved as
// "Авансовый_отчет_<safe number>_<YYYYMMDD>.xlsx" in the export folder.
#pragma once

#include <filesystem>

#include "common/record_id.h"
#include "exports/export_clock.h"

namespace avans::exports {

// The path saved, the file named by the local date that `now` gives (the system clock when
// none is passed). Throws std::runtime_error with the message the user is shown: no report, no
// receipts, a record the sheet refuses, a save that fails. Nothing is left behind then.
std::filesystem::path export_reverse_sheet(const RecordId& report_id);
std::filesystem::path export_reverse_sheet(const RecordId& report_id, const ExportClock& now);

}  // namespace avans::exports
