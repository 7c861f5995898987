#include "export/reverse_sheet_writer.h"

#include <xlsxwriter.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "common/atomic_file.h"
#include "common/utf8.h"
#include "export/amount_value.h"
#include "export/safe_number.h"

namespace avans {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSheetTitle = "Авансовый отчет АО-1";
constexpr const char* kTitle = "Оборотная сторона формы № АО-1";
constexpr const char* kHeaders[] = {
    "№ п/п",
    "Дата",
    "Номер",
    "Наименование документа (расхода)",
    "Сумма расхода, руб.",
    "Сумма расхода, валюта",
    "Принятая к учету, руб.",
    "Принятая к учету, валюта",
    "Дебет счета",
};
constexpr lxw_col_t kLastColumn = 8;  // I
// libxlsxwriter adds the cell padding to the width it is given; this gives a stored width of
// exactly 18, as other writers store "width 18".
constexpr double kColumnWidth = 121.0 / 7.0;

// ---- Reading the records ----

std::string receipt_label(size_t position) { return "Чек " + std::to_string(position); }

// The text a record field shows: text as it is, a number as its decimal text, null or a missing
// field as empty text.
std::string text_field(const Json& record, const char* key, const std::string& where) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
  if (it->is_number_float()) return python_float_repr(it->get<double>());
  throw std::runtime_error(where + ": поле " + key + " не является текстом: " + to_json_line(*it));
}

double amount_field(const Json& record, const char* key, const std::string& what) {
  auto it = record.find(key);
  return it == record.end() ? 0.0 : amount_value(*it, what);
}

void add_item_lines(const Json& receipt, const Json& items, int position, ReverseSheet& sheet) {
  const std::string receipt_name = receipt_label(position);
  const std::string date = text_field(receipt, "receipt_date", receipt_name);
  const std::string number = text_field(receipt, "receipt_number", receipt_name);
  const std::string account = text_field(receipt, "debit_account", receipt_name);
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item_name = receipt_name + ", позиция " + std::to_string(i + 1);
    const Json& item = items[i];
    if (!item.is_object()) {
      throw std::runtime_error(item_name + " не является записью: " + to_json_line(item));
    }
    ReverseSheetLine line;
    if (i == 0) line.position = position;
    line.date = date;
    line.number = number;
    line.debit_account = account;
    line.name = text_field(item, "name", item_name);
    line.amount = amount_field(item, "amount", item_name + ": сумма");
    sheet.lines.push_back(std::move(line));
  }
}

void add_receipt_line(const Json& receipt, int position, ReverseSheet& sheet) {
  const std::string receipt_name = receipt_label(position);
  ReverseSheetLine line;
  line.position = position;
  line.date = text_field(receipt, "receipt_date", receipt_name);
  line.number = text_field(receipt, "receipt_number", receipt_name);
  line.debit_account = text_field(receipt, "debit_account", receipt_name);
  // Only a record without the field at all gets the generic name; a null one stays empty.
  line.name = receipt.contains("supplier_name") ? text_field(receipt, "supplier_name", receipt_name)
                                                : std::string("Товары/услуги");
  line.amount = amount_field(receipt, "total_amount", receipt_name + ": сумма");
  sheet.lines.push_back(std::move(line));
}

// ---- Writing the workbook ----

struct WorkbookDeleter {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

void check(lxw_error error, const char* doing) {
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error(std::string("Ошибка построения листа (") + doing +
                             "): " + lxw_strerror(error));
  }
}

// A character that is UTF-8 but that a workbook cannot hold: a NUL would end the writer's text,
// and XML has no place for U+FFFE or U+FFFF.
bool unholdable(std::string_view sequence) {
  return sequence == std::string_view("\0", 1) || sequence == "\xEF\xBF\xBE" ||
         sequence == "\xEF\xBF\xBF";
}

// `text` as a workbook can hold it: every byte that starts no UTF-8 sequence and every
// unholdable character becomes one U+FFFD, so that a stray character costs itself alone and
// never the file or the rest of the text.
std::string holdable_text(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(text, i);
    const std::string_view sequence = text.substr(i, length);
    if (length == 0 || unholdable(sequence)) {
      out += kReplacement;
      i += length == 0 ? 1 : length;
    } else {
      out += sequence;
      i += length;
    }
  }
  return out;
}

void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text,
                lxw_format* format = nullptr) {
  if (text.empty()) return;
  // Always a string cell: text from the records is never taken for a formula.
  const std::string holdable = holdable_text(text);
  check(worksheet_write_string(sheet, row, col, holdable.c_str(), format), "текст");
}

void write_number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value) {
  check(worksheet_write_number(sheet, row, col, value, nullptr), "число");
}

void merge(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t first, lxw_col_t last, const char* text,
           lxw_format* format = nullptr) {
  // Merged empty, then the text written into the top-left cell alone, so the covered cells get
  // no formatting of their own.
  check(worksheet_merge_range(sheet, row, first, row, last, "", nullptr), "объединение");
  write_text(sheet, row, first, text, format);
}

void write_line(lxw_worksheet* sheet, lxw_row_t row, const ReverseSheetLine& line) {
  if (line.position) write_number(sheet, row, 0, *line.position);
  write_text(sheet, row, 1, line.date);
  write_text(sheet, row, 2, line.number);
  write_text(sheet, row, 3, line.name);
  write_number(sheet, row, 4, line.amount);
  write_number(sheet, row, 6, line.amount);
  write_text(sheet, row, 8, line.debit_account);
}

void build_workbook(lxw_workbook* workbook, const ReverseSheet& content) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, kSheetTitle);
  if (sheet == nullptr) throw std::runtime_error("Не удалось создать лист книги");
  lxw_format* title = workbook_add_format(workbook);
  format_set_bold(title);
  format_set_font_size(title, 14);
  format_set_align(title, LXW_ALIGN_CENTER);
  lxw_format* header = workbook_add_format(workbook);
  format_set_bold(header);
  format_set_align(header, LXW_ALIGN_CENTER);
  format_set_text_wrap(header);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);

  merge(sheet, 0, 0, kLastColumn, kTitle, title);
  for (lxw_col_t col = 0; col <= kLastColumn; ++col)
    write_text(sheet, 2, col, kHeaders[col], header);
  lxw_row_t row = 3;
  for (const ReverseSheetLine& line : content.lines) write_line(sheet, row++, line);
  write_text(sheet, row, 3, "Итого", bold);
  write_number(sheet, row, 4, content.total);
  write_number(sheet, row, 6, content.total);
  merge(sheet, row + 2, 0, 3, "Подотчетное лицо");
  merge(sheet, row + 3, 0, 3, "(подпись)");
  merge(sheet, row + 3, 4, kLastColumn, "(расшифровка подписи)");
  check(worksheet_set_column(sheet, 0, kLastColumn, kColumnWidth, nullptr), "ширина столбцов");
}

// ---- Saving ----

// A failed save in the words the user is shown: the target made read-only by the user, a
// refusal of the folder, a name too long for it, or the system's own account of the error.
[[noreturn]] void throw_save_failure(const AtomicSaveError& e, const fs::path& target) {
  std::string cause;
  if (e.step() == AtomicSaveStep::kCheck) {
    cause = "файл защищен от записи";
  } else if (e.failure() == AtomicSaveFailure::kRefused) {
    cause = "нет прав на запись в папку " + target.parent_path().string();
  } else if (e.failure() == AtomicSaveFailure::kNameTooLong) {
    cause = "имя файла слишком длинное";
  } else {
    cause = std::strerror(e.error_number());
  }
  throw std::runtime_error("Не удалось сохранить файл " + target.string() + ": " + cause);
}

}  // namespace

ReverseSheet reverse_sheet_from_receipts(const Json& receipts) {
  if (!receipts.is_array()) throw std::runtime_error("Список чеков не является списком");
  ReverseSheet sheet;
  sheet.lines.reserve(receipts.size());
  for (size_t i = 0; i < receipts.size(); ++i) {
    const int position = static_cast<int>(i + 1);
    const Json& receipt = receipts[i];
    if (!receipt.is_object()) {
      throw std::runtime_error(receipt_label(position) + " не является записью");
    }
    auto items = receipt.find("items");
    const bool has_items =
        items != receipt.end() && !items->is_null() && !(items->is_array() && items->empty());
    if (has_items && !items->is_array()) {
      throw std::runtime_error(receipt_label(position) +
                               ": список позиций не является списком: " + to_json_line(*items));
    }
    if (has_items) {
      add_item_lines(receipt, *items, position, sheet);
    } else {
      add_receipt_line(receipt, position, sheet);
    }
    sheet.total += amount_field(receipt, "total_amount", receipt_label(position) + ": сумма");
  }
  return sheet;
}

std::string reverse_sheet_file_name(const Json& report, const std::string& date8) {
  // A missing or null number names the file with an empty one.
  const std::string number = text_field(report, "report_number", "Отчет");
  return "Авансовый_отчет_" + safe_number(number) + "_" + date8 + ".xlsx";
}

fs::path save_reverse_sheet(const ReverseSheet& sheet, const fs::path& folder,
                            const std::string& file_name) {
  const fs::path target = folder / file_name;
  try {
    // 0666 less the umask, the permissions an ordinary new file gets. An export, which the
    // program can make again from its store: its flush is left to the system.
    AtomicFile file(target, 0666, AtomicFlush::kBySystem);
    {
      WorkbookPtr workbook(workbook_new(file.temporary_path().c_str()));
      if (!workbook) throw std::runtime_error("Не удалось создать книгу: недостаточно памяти");
      build_workbook(workbook.get(), sheet);
      // workbook_close writes the file and frees the workbook whatever the outcome.
      lxw_error error = workbook_close(workbook.release());
      if (error != LXW_NO_ERROR) {
        throw std::runtime_error("Не удалось сохранить файл " + target.string() + ": " +
                                 lxw_strerror(error));
      }
    }
    file.commit();
  } catch (const AtomicSaveError& e) {
    throw_save_failure(e, target);
  }
  return target;
}

}  // namespace avans
