#include "export/reverse_sheet.h"

#include <chrono>
#include <exception>
#include <optional>

#include "common/envelope.h"
#include "common/local_time.h"
#include "export/export_folder.h"
#include "export/reverse_sheet_writer.h"
#include "store/reports.h"

namespace avans {

Json py_export_excel(const Json& report_id) {
  return py_export_excel(report_id, [] { return std::chrono::system_clock::now(); });
}

Json py_export_excel(const Json& report_id, const ExportClock& now) {
  try {
    const Json report = db_get_report(RecordId(report_id));
    if (report.is_null()) return failure_envelope("Отчет не найден");
    // The date as eight digits, 20240315.
    const std::string file_name = reverse_sheet_file_name(report, local_time_text(now(), "%Y%m%d"));
    // The receipts the program wrote itself are read for what the sheet shows alone while the
    // workbook is written; any others as whole records, every amount read before anything is
    // written. Either way a refused record leaves no file behind.
    std::optional<std::filesystem::path> path =
        save_reverse_sheet_from_store(report_id, export_folder(), file_name);
    if (!path) {
      const Json receipts = db_get_receipts(RecordId(report_id));
      if (receipts.empty()) return failure_envelope("Нет чеков для экспорта");
      const ReverseSheet sheet = reverse_sheet_from_receipts(receipts);
      path = save_reverse_sheet(sheet, export_folder(), file_name);
    }
    return Json{{"success", true}, {"path", path->string()}};
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

}  // namespace avans
