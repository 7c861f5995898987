#include "exports/reverse_sheet.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/local_time.h"
#include "exports/export_folder.h"
#include "exports/reverse_sheet_writer.h"
#include "store/reports.h"

namespace avans::exports {

std::filesystem::path export_reverse_sheet(const RecordId& report_id) {
  return export_reverse_sheet(report_id, [] { return std::chrono::system_clock::now(); });
}

std::filesystem::path export_reverse_sheet(const RecordId& report_id, const ExportClock& now) {
  const Json report = store::db_get_report(report_id);
  if (report.is_null()) throw std::runtime_error("Отчет не найден");
  // The date as eight digits, 20240315.
  const std::string file_name = reverse_sheet_file_name(report, local_time_text(now(), "%Y%m%d"));
  // The receipts the program wrote itself are read for what the sheet shows alone while the
  // workbook is written; any others as whole records, every amount read before anything is
  // written. Either way a refused record leaves no file behind.
  std::optional<std::filesystem::path> path =
      save_reverse_sheet_from_store(report_id, export_folder(), file_name);
  if (path) return *path;
  const Json receipts = store::db_get_receipts(report_id);
  if (receipts.empty()) throw std::runtime_error("Нет чеков для экспорта");
  const ReverseSheet sheet = reverse_sheet_from_receipts(receipts);
  return save_reverse_sheet(sheet, export_folder(), file_name);
}

}  // namespace avans::exports
