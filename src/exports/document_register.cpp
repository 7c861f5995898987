/*
 * Builds a one-sheet workbook from a stored report and saves it through a temporary file. The
 * records are read first, so a missing report or an empty receipt list stops the export before any
 * file is opened. The rows then go through a sheet wrapper that picks the cell type and format and
 * turns library errors into exceptions. Closing the workbook puts it on disk at the temporary
 * path, and only after that does the commit give it its final name.
 */
#include "exports/document_register.h"

#include <xlsxwriter.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/calendar_date.h"
#include "common/local_time.h"
#include "common/utf8_path.h"
#include "exports/amount_value.h"
#include "exports/bookkeeping_entry.h"
#include "exports/export_folder.h"
#include "exports/reverse_sheet_part.h"
#include "exports/safe_number.h"
#include "exports/value_text.h"
#include "platform/atomic_file.h"
#include "store/company.h"
#include "store/reports.h"

namespace avans::exports {
namespace fs = std::filesystem;
namespace {

// The values are zero-based sheet columns and also index kRegisterHeaders and kWidths, so a column
// added or moved here must change in both arrays at the same place.
enum Column : lxw_col_t {
  kReportNumber,
  kReportDate,
  kEmployee,
  kDocumentKind,
  kDocumentNumber,
  kDocumentDate,
  kSupplier,
  kInn,
  kReported,
  kAccepted,
  kVat,
  kDebit,
  kCredit,
};

// Widths in characters, by column.
constexpr double kWidths[] = {12, 11, 28, 16, 16, 11, 32, 14, 14, 14, 12, 9, 9};
// Compares lengths only; a wrong order would still compile.
static_assert(std::size(kWidths) == kRegisterHeaders.size());

// Frees a workbook abandoned by an exception before it is closed. The closing call frees it
// itself, so ownership is released there first.
struct WorkbookDeleter {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

// Turns a library status into an exception; `doing` names the failed step in the message.
void check(lxw_error error, const char* doing) {
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error(std::string("Ошибка построения реестра (") + doing +
                             "): " + lxw_strerror(error));
  }
}

// A field's text: text as it is, a number as its value text, null or missing as empty text.
std::string text_of(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  return value_text(*it);
}

// The workbook owns these formats, so the pointers are good only until it is closed or freed.
struct Formats {
  lxw_format* header;
  lxw_format* date;
  lxw_format* money;
  lxw_format* text;
};

Formats add_formats(lxw_workbook* workbook) {
  Formats f{};
  f.header = workbook_add_format(workbook);
  format_set_bold(f.header);
  format_set_text_wrap(f.header);
  format_set_align(f.header, LXW_ALIGN_VERTICAL_TOP);
  f.date = workbook_add_format(workbook);
  format_set_num_format(f.date, "dd.mm.yyyy");
  f.money = workbook_add_format(workbook);
  format_set_num_format(f.money, "0.00");
  // Numbers, ИНН and accounts stay text: "0042" and "71.01" are not numbers to the program.
  f.text = workbook_add_format(workbook);
  format_set_num_format(f.text, "@");
  return f;
}

// Borrows the sheet and owns nothing, so it must not be used once the workbook is closed. The
// formats are made once here and shared by all cells.
class RegisterSheet {
 public:
  RegisterSheet(lxw_workbook* workbook, lxw_worksheet* sheet)
      : sheet_(sheet), formats_(add_formats(workbook)) {}

  void header() {
    for (lxw_col_t col = 0; col < kRegisterHeaders.size(); ++col) {
      check(worksheet_write_string(sheet_, 0, col, kRegisterHeaders[col], formats_.header),
            "заголовок");
      // The null format sets only the width; each written cell brings its own format.
      check(worksheet_set_column(sheet_, col, col, kWidths[col], nullptr), "ширина столбцов");
    }
    // Freezes the one row above and no columns, so scrolling starts at A2.
    worksheet_freeze_panes(sheet_, 1, 0);
  }

  void text(lxw_row_t row, lxw_col_t col, const std::string& value) {
    // Empty text leaves the cell unwritten, so a reader finds no value there instead of an empty
    // string.
    if (value.empty()) return;
    // Always a string cell: text from the records is never taken for a formula.
    const std::string holdable_value = holdable(value) ? value : holdable_text(value);
    check(worksheet_write_string(sheet_, row, col, holdable_value.c_str(), formats_.text), "текст");
  }

  // A date that reads as one as a date; any other text as it stands.
  void date(lxw_row_t row, lxw_col_t col, const std::string& value) {
    // Blanks around a date do not stop it from being read. Text that is no date, such as "вчера",
    // goes on to text(), which also handles the empty case.
    const std::optional<CalendarDate> date = read_calendar_date_trimmed(value);
    if (!date) {
      text(row, col, value);
      return;
    }
    lxw_datetime when{date->year, date->month, date->day, 0, 0, 0};
    check(worksheet_write_datetime(sheet_, row, col, &when, formats_.date), "дата");
  }

  void money(lxw_row_t row, lxw_col_t col, std::int64_t kopecks) {
    // The amount arrives as whole kopecks, so it is already rounded: 123450 becomes 1234.5 and
    // shows as 1234.50.
    check(worksheet_write_number(sheet_, row, col, static_cast<double>(kopecks) / 100.0,
                                 formats_.money),
          "сумма");
  }

 private:
  lxw_worksheet* sheet_;
  Formats formats_;
};

// The employee stays null when the report names none, and text_of then gives an empty name.
struct RegisterRecords {
  Json report;
  Json receipts;
  Json employee;
  Json company;
};

// The report is checked before its receipts, so an unknown id is reported as a missing report and
// not as a report without receipts.
RegisterRecords read_records(const RecordId& report_id) {
  RegisterRecords r;
  r.report = store::db_get_report(report_id);
  if (r.report.is_null()) throw std::runtime_error("Отчет не найден");
  r.receipts = store::db_get_receipts(report_id);
  if (r.receipts.empty()) throw std::runtime_error("Нет чеков для экспорта");
  const Json employee_id = r.report.value("employee_id", Json());
  if (employee_id.is_string() && !employee_id.get<std::string>().empty()) {
    r.employee = store::db_get_employee(RecordId(employee_id));
  }
  r.company = store::db_get_company();
  return r;
}

// Report and company values are the same on every row and are worked out once, before the loop.
void write_rows(RegisterSheet& sheet, const RegisterRecords& r) {
  const std::string report_number = text_of(r.report, "report_number");
  const std::string report_date = text_of(r.report, "report_date");
  const std::string employee = text_of(r.employee, "full_name");
  std::string credit = company_text(r.company, "credit_account");
  if (credit.empty()) credit = kDefaultCreditAccount;
  const std::string default_debit = company_text(r.company, "default_debit_account");
  // Row 0 holds the header. Starting at 1 also makes the row equal to the receipt's ordinal, which
  // the amount messages use: "сумма чека 1" is the first receipt.
  lxw_row_t row = 1;
  for (const Json& receipt : r.receipts) {
    const std::string what = "сумма чека " + std::to_string(row);
    std::string kind = text_of(receipt, "document_kind");
    if (kind.empty()) kind = kDefaultDocumentKind;
    // The receipt number wins; the document number is used only when the first is missing, null or
    // empty.
    std::string number = text_of(receipt, "receipt_number");
    if (number.empty()) number = text_of(receipt, "document_number");
    sheet.text(row, kReportNumber, report_number);
    sheet.date(row, kReportDate, report_date);
    sheet.text(row, kEmployee, employee);
    sheet.text(row, kDocumentKind, kind);
    sheet.text(row, kDocumentNumber, number);
    sheet.date(row, kDocumentDate, text_of(receipt, "receipt_date"));
    sheet.text(row, kSupplier, text_of(receipt, "supplier_name"));
    sheet.text(row, kInn, text_of(receipt, "inn"));
    // A missing total counts as 0, while one that cannot be read as a number throws with `what` in
    // the message and ends the whole export.
    sheet.money(row, kReported,
                kopecks_of(amount_value(receipt.value("total_amount", Json(0)), what)));
    sheet.money(row, kAccepted, kopecks_of(accepted_amount(receipt, what)));
    // Missing or null VAT leaves the cell blank, which keeps "not stated" apart from a stated 0.
    const Json vat = receipt.value("vat_amount", Json());
    if (!vat.is_null()) {
      sheet.money(row, kVat, kopecks_of(amount_value(vat, "НДС чека " + std::to_string(row))));
    }
    sheet.text(row, kDebit, posting_account(receipt, default_debit));
    sheet.text(row, kCredit, credit);
    ++row;
  }
}

// The workbook is written to `path`; `target` serves only the error message, so the user sees the
// final name and not the temporary one.
void write_workbook(const fs::path& path, const RegisterRecords& records, const fs::path& target) {
  lxw_workbook_options options{};
  WorkbookPtr workbook(workbook_new_opt(path_to_utf8(path).c_str(), &options));
  if (!workbook) throw std::runtime_error("Не удалось создать книгу: недостаточно памяти");
  lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), "Реестр документов");
  if (worksheet == nullptr) throw std::runtime_error("Не удалось создать лист книги");
  RegisterSheet sheet(workbook.get(), worksheet);
  sheet.header();
  write_rows(sheet, records);
  // Closing writes the file and frees the workbook even when it fails, so release() must come
  // first or the deleter would free it a second time. The sheet and its formats are dead after
  // this call.
  const lxw_error error = workbook_close(workbook.release());
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error("Не удалось сохранить файл " + path_to_utf8(target) + ": " +
                             lxw_strerror(error));
  }
}

}  // namespace

std::filesystem::path export_document_register(const RecordId& report_id) {
  return export_document_register(report_id, [] { return std::chrono::system_clock::now(); });
}

std::filesystem::path export_document_register(const RecordId& report_id, const ExportClock& now) {
  const RegisterRecords records = read_records(report_id);
  const std::string number = text_of(records.report, "report_number");
  const fs::path target =
      export_folder() /
      path_from_utf8(file_name_with_number("Реестр_документов_", number,
                                           "_" + local_time_text(now(), "%Y%m%d_%H%M") + ".xlsx"));
  // Only save errors of the atomic file are reworded below; the runtime errors from building the
  // workbook already carry a message for the user and pass through.
  try {
    // An export, which the program can make again from its store: its flush is left to the
    // system, as for the other two.
    platform::AtomicFile file(target, 0666, platform::AtomicFlush::kBySystem);
    write_workbook(file.temporary_path(), records, target);
    // Must follow write_workbook, whose closing call is what completes the temporary file.
    file.commit();
  } catch (const platform::AtomicSaveError& e) {
    throw std::runtime_error("Не удалось сохранить файл " + path_to_utf8(target) + ": " +
                             std::strerror(e.error_number()));
  }
  return target;
}

}  // namespace avans::exports
