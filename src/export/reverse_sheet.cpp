#include "export/reverse_sheet.h"

#include <fmt/format.h>

#include <ctime>
#include <exception>

#include "export/export_folder.h"
#include "export/reverse_sheet_writer.h"
#include "store/reports.h"

namespace avans {
namespace {

Json failure(const std::string& message) { return Json{{"success", false}, {"error", message}}; }

// Today's local date as eight digits, 20240315.
std::string today_digits() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

Json py_export_excel(const Json& report_id) {
  try {
    const Json report = db_get_report(report_id);
    if (report.is_null()) return failure("Отчет не найден");
    const Json receipts = db_get_receipts(report_id);
    if (receipts.empty()) return failure("Нет чеков для экспорта");
    // Every amount is read before anything is written.
    const ReverseSheet sheet = reverse_sheet_from_receipts(receipts);
    const std::filesystem::path path =
        save_reverse_sheet(sheet, export_folder(), reverse_sheet_file_name(report, today_digits()));
    return Json{{"success", true}, {"path", path.string()}};
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

}  // namespace avans
