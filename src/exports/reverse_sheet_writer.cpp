#include "exports/reverse_sheet_writer.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "common/utf8_path.h"
#include "exports/amount_value.h"
#include "exports/reverse_sheet_part.h"
#include "exports/safe_number.h"
#include "platform/atomic_file.h"
#include "platform/memory_file.h"
#include "store/narrow_receipts.h"
#include "xlsx/zip_archive.h"
#include "xlsx/zip_writer.h"

namespace avans::exports {
namespace fs = std::filesystem;
namespace {

using namespace reverse_sheet_text;
constexpr lxw_col_t kLastSheetColumn = kLastColumn;

// ---- Reading the records ----

// Where a value stands, put into words only for the message of a failure: "Чек 2",
// "Чек 2, позиция 3", or "Отчет" for the report itself (no receipt).
struct Place {
  int receipt = 0;  // 1-based position of the receipt
  size_t item = 0;  // 1-based position of the item, 0 for the receipt itself
  std::string words() const {
    if (receipt == 0) return "Отчет";
    std::string out = "Чек " + std::to_string(receipt);
    if (item != 0) out += ", позиция " + std::to_string(item);
    return out;
  }
};

// The text a field shows: text as it is, a number as its decimal text, null or a missing field
// (no value) as empty text.
std::string text_of(const Json* value, const char* key, const Place& where) {
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer() || value->is_number_unsigned()) return value->dump();
  if (value->is_number_float()) return python_float_repr(value->get<double>());
  throw std::runtime_error(where.words() + ": поле " + key +
                           " не является текстом: " + to_json_line(*value));
}

// An amount; a missing one counts as 0.
double amount_of(const Json* value, const Place& where) {
  if (value == nullptr) return 0.0;
  if (value->is_number()) return value->get<double>();
  return amount_value(*value, where.words() + ": сумма");
}

const Json* member(const Json& record, const char* key) {
  auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

// What the lines of a receipt with items repeat on each of them.
struct ReceiptText {
  std::string date, number, account;
};

ReceiptText receipt_text(const Json* date, const Json* number, const Json* account,
                         const Place& where) {
  ReceiptText text;
  text.date = text_of(date, "receipt_date", where);
  text.number = text_of(number, "receipt_number", where);
  text.account = text_of(account, "debit_account", where);
  return text;
}

void add_item_line(const ReceiptText& receipt, const Json* name, const Json* amount,
                   const Place& where, ReverseSheet& sheet) {
  ReverseSheetLine line;
  if (where.item == 1) line.position = where.receipt;
  line.date = receipt.date;
  line.number = receipt.number;
  line.debit_account = receipt.account;
  line.name = text_of(name, "name", where);
  line.amount = amount_of(amount, where);
  sheet.lines.push_back(std::move(line));
}

// The one line of a receipt without items. Only a record without the supplier's name at all
// (no value) gets the generic name; a null one stays empty.
void add_receipt_line(const Json* date, const Json* number, const Json* account,
                      const Json* supplier, const Json* total, const Place& where,
                      ReverseSheet& sheet) {
  ReverseSheetLine line;
  line.position = where.receipt;
  line.date = text_of(date, "receipt_date", where);
  line.number = text_of(number, "receipt_number", where);
  line.debit_account = text_of(account, "debit_account", where);
  line.name = supplier ? text_of(supplier, "supplier_name", where) : std::string("Товары/услуги");
  line.amount = amount_of(total, where);
  sheet.lines.push_back(std::move(line));
}

void add_item_lines(const Json& receipt, const Json& items, int position, ReverseSheet& sheet) {
  const ReceiptText text =
      receipt_text(member(receipt, "receipt_date"), member(receipt, "receipt_number"),
                   member(receipt, "debit_account"), Place{position});
  for (size_t i = 0; i < items.size(); ++i) {
    const Place where{position, i + 1};
    const Json& item = items[i];
    if (!item.is_object()) {
      throw std::runtime_error(where.words() + " не является записью: " + to_json_line(item));
    }
    add_item_line(text, member(item, "name"), member(item, "amount"), where, sheet);
  }
}

// What the narrow read takes of a receipt, by place, and of each of its items.
enum { kDate, kNumber, kAccount, kSupplier, kTotal };
constexpr std::string_view kNarrowColumns[] = {"receipt_date", "receipt_number", "debit_account",
                                               "supplier_name", "total_amount"};
constexpr std::string_view kNarrowMembers[] = {"name", "amount"};

// The lines of one receipt of the narrow read, and its total; false, adding nothing of its
// total, when the sheet refuses the record: it is then read again the full way, whose failure
// names it.
bool add_narrow_receipt(const store::NarrowReceipt& receipt, int position, ReverseSheet& sheet) {
  const Place where{position};
  try {
    if (receipt.item_count() == 0) {
      add_receipt_line(receipt.column(kDate), receipt.column(kNumber), receipt.column(kAccount),
                       receipt.column(kSupplier), receipt.column(kTotal), where, sheet);
    } else {
      const ReceiptText text = receipt_text(receipt.column(kDate), receipt.column(kNumber),
                                            receipt.column(kAccount), where);
      for (size_t i = 0; i < receipt.item_count(); ++i) {
        add_item_line(text, receipt.member(i, 0), receipt.member(i, 1), Place{position, i + 1},
                      sheet);
      }
    }
    sheet.total += amount_of(receipt.column(kTotal), where);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

// ---- Writing the workbook ----

struct WorkbookDeleter {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

// workbook_close writes the file and frees the workbook whatever the outcome.
void close_workbook(WorkbookPtr workbook, const std::filesystem::path& target) {
  const lxw_error error = workbook_close(workbook.release());
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error("Не удалось сохранить файл " + path_to_utf8(target) + ": " +
                             lxw_strerror(error));
  }
}

void check(lxw_error error, const char* doing) {
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error(std::string("Ошибка построения листа (") + doing +
                             "): " + lxw_strerror(error));
  }
}

void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text,
                lxw_format* format = nullptr) {
  if (text.empty()) return;
  // Always a string cell: text from the records is never taken for a formula.
  if (holdable(text)) {
    check(worksheet_write_string(sheet, row, col, text.c_str(), format), "текст");
  } else {
    check(worksheet_write_string(sheet, row, col, holdable_text(text).c_str(), format), "текст");
  }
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

// The sheet row by row from the top: a row is written out as soon as a later one is started,
// and a cell given to a row already written out would be lost. The column widths and the
// merged ranges stand apart from the rows and are written at the close.
class SheetWriter {
 public:
  // The title and the column headers.
  explicit SheetWriter(lxw_workbook* workbook) {
    sheet_ = workbook_add_worksheet(workbook, kSheetTitle);
    if (sheet_ == nullptr) throw std::runtime_error("Не удалось создать лист книги");
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_text_wrap(header);
    bold_ = workbook_add_format(workbook);
    format_set_bold(bold_);

    merge(sheet_, 0, 0, kLastSheetColumn, kTitle, title);
    for (lxw_col_t col = 0; col <= kLastSheetColumn; ++col)
      write_text(sheet_, 2, col, kHeaders[col], header);
  }

  void line(const ReverseSheetLine& line) { write_line(sheet_, row_++, line); }

  // The total line, the signature lines and the column widths.
  void finish(double total) {
    write_text(sheet_, row_, 3, reverse_sheet_text::kTotal, bold_);
    write_number(sheet_, row_, 4, total);
    write_number(sheet_, row_, 6, total);
    merge(sheet_, row_ + 2, 0, 3, kPerson);
    merge(sheet_, row_ + 3, 0, 3, kSignature);
    merge(sheet_, row_ + 3, 4, kLastSheetColumn, kSignatureName);
    check(worksheet_set_column(sheet_, 0, kLastSheetColumn, kColumnWidth, nullptr),
          "ширина столбцов");
  }

 private:
  lxw_worksheet* sheet_;
  lxw_format* bold_;
  lxw_row_t row_ = 3;
};

void build_workbook(lxw_workbook* workbook, const ReverseSheet& content) {
  SheetWriter writer(workbook);
  for (const ReverseSheetLine& line : content.lines) writer.line(line);
  writer.finish(content.total);
}

// ---- Writing while reading ----

// Lines handed from the thread that reads the receipts to the one that writes them, in chunks;
// the reader never waits.
class LinePipe {
 public:
  void put(std::vector<ReverseSheetLine>&& chunk) {
    if (chunk.empty()) return;
    {
      std::lock_guard lock(mutex_);
      chunks_.push_back(std::move(chunk));
    }
    ready_.notify_one();
  }

  // The end of the read: whether it gave the sheet (see reverse_sheet_from_store), its total,
  // or the failure it met.
  void finish(bool whole, double total, std::exception_ptr failure) {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      whole_ = whole;
      total_ = total;
      failure_ = std::move(failure);
    }
    ready_.notify_one();
  }

  // The next chunk, waiting for it; false once the read has finished and every chunk is taken.
  bool take(std::vector<ReverseSheetLine>& chunk) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return finished_ || !chunks_.empty(); });
    if (chunks_.empty()) return false;
    chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
  }

  // After take() returned false.
  bool whole() const { return whole_; }
  double total() const { return total_; }
  void rethrow_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::vector<ReverseSheetLine>> chunks_;
  bool finished_ = false;
  bool whole_ = false;
  double total_ = 0;
  std::exception_ptr failure_;
};

// reverse_sheet_from_store into `pipe`, until a stop is asked for.
void read_into(const RecordId& report_id, LinePipe& pipe, std::stop_token stop) {
  constexpr size_t kChunk = 512;
  try {
    ReverseSheet part;
    part.lines.reserve(kChunk);
    int position = 0;
    const bool plain = store::db_each_narrow_receipt(
        report_id, kNarrowColumns, kNarrowMembers, [&](const store::NarrowReceipt& receipt) {
          if (stop.stop_requested() || !add_narrow_receipt(receipt, ++position, part)) {
            return false;
          }
          if (part.lines.size() >= kChunk) {
            pipe.put(std::move(part.lines));
            part.lines.clear();
            part.lines.reserve(kChunk);
          }
          return true;
        });
    pipe.put(std::move(part.lines));
    pipe.finish(plain && position > 0, part.total, nullptr);
  } catch (...) {
    pipe.finish(false, 0, std::current_exception());
  }
}

// ---- Saving ----

// Whether every text of a line reads back the same written inline as from a table of shared
// strings. openpyxl takes every "x005F_" out of the table's text (the escape of an underscore
// there) and leaves inline text as it stands, so a sheet with such text keeps the table.
bool reads_back_inline(const ReverseSheetLine& line) {
  constexpr std::string_view kTableEscape = "x005F_";
  for (const std::string* text : {&line.date, &line.number, &line.name, &line.debit_account}) {
    if (text->find(kTableEscape) != std::string::npos) return false;
  }
  return true;
}

bool reads_back_inline(const ReverseSheet& sheet) {
  for (const ReverseSheetLine& line : sheet.lines) {
    if (!reads_back_inline(line)) return false;
  }
  return true;
}

// A file in memory that libxlsxwriter writes by its name, closed with this.
class MemoryFile {
 public:
  MemoryFile() : file_("reverse-sheet", error_) {
    if (error_ != 0)
      throw std::runtime_error("Не удалось создать книгу: " + std::string(std::strerror(error_)));
  }
  fs::path path() const { return file_.path(); }

 private:
  int error_ = 0;
  platform::MemoryFile file_;
};

constexpr const char* kSheetPartName = "xl/worksheets/sheet1.xml";

// The workbook's bytes with `sheet_part` as its sheet: every other part as libxlsxwriter makes
// it for this sheet (its formats taken in the same order, so the styles are the part's), the
// sheet part libxlsxwriter wrote for an empty sheet replaced, with the time it gave it.
std::string package_with(std::string_view sheet_part, const fs::path& target) {
  const MemoryFile skeleton;
  {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    WorkbookPtr workbook(workbook_new_opt(path_to_utf8(skeleton.path()).c_str(), &options));
    if (!workbook) throw std::runtime_error("Не удалось создать книгу: недостаточно памяти");
    SheetWriter(workbook.get()).finish(0);
    close_workbook(std::move(workbook), target);
  }
  const xlsx::ZipReader parts(skeleton.path());
  xlsx::ZipWriter zip;
  for (size_t i = 0; i < parts.size(); ++i) {
    const xlsx::ZipRawEntry entry = parts.raw(i);
    if (entry.name == kSheetPartName) {
      zip.add_new(entry.name, sheet_part, entry.dos_time, entry.dos_date);
    } else {
      zip.add_copy(entry);
    }
  }
  return zip.finish();
}

// Writes `sheet` into the file at `path` and closes it; throws naming `target` when
// libxlsxwriter cannot. Only a sheet whose text does not read back inline as it is comes here:
// its text goes to a table of shared strings.
void write_workbook_with_table(const fs::path& path, const ReverseSheet& sheet,
                               const fs::path& target) {
  lxw_workbook_options options{};
  WorkbookPtr workbook(workbook_new_opt(path_to_utf8(path).c_str(), &options));
  if (!workbook) throw std::runtime_error("Не удалось создать книгу: недостаточно памяти");
  build_workbook(workbook.get(), sheet);
  close_workbook(std::move(workbook), target);
}

// Writes `sheet` into `file`: with its text inline, row after row into the sheet part, or else
// by libxlsxwriter with the table.
void write_workbook(platform::AtomicFile& file, const ReverseSheet& sheet, const fs::path& target) {
  if (!reads_back_inline(sheet)) {
    write_workbook_with_table(file.temporary_path(), sheet, target);
    return;
  }
  ReverseSheetPart part;
  for (const ReverseSheetLine& line : sheet.lines) part.line(line);
  file.write(package_with(part.finish(sheet.total), target));
}

// A failed save in the words the user is shown: the target made read-only by the user, a
// refusal of the folder, a name too long for it, or the system's own account of the error.
[[noreturn]] void throw_save_failure(const platform::AtomicSaveError& e, const fs::path& target) {
  std::string cause;
  if (e.step() == platform::AtomicSaveStep::kCheck) {
    cause = "файл защищен от записи";
  } else if (e.failure() == platform::AtomicSaveFailure::kRefused) {
    cause = "нет прав на запись в папку " + path_to_utf8(target.parent_path());
  } else if (e.failure() == platform::AtomicSaveFailure::kNameTooLong) {
    cause = "имя файла слишком длинное";
  } else {
    cause = std::strerror(e.error_number());
  }
  throw std::runtime_error("Не удалось сохранить файл " + path_to_utf8(target) + ": " + cause);
}

}  // namespace

ReverseSheet reverse_sheet_from_receipts(const Json& receipts) {
  if (!receipts.is_array()) throw std::runtime_error("Список чеков не является списком");
  ReverseSheet sheet;
  sheet.lines.reserve(receipts.size());
  for (size_t i = 0; i < receipts.size(); ++i) {
    const Place where{static_cast<int>(i + 1)};
    const Json& receipt = receipts[i];
    if (!receipt.is_object()) throw std::runtime_error(where.words() + " не является записью");
    auto items = receipt.find("items");
    const bool has_items =
        items != receipt.end() && !items->is_null() && !(items->is_array() && items->empty());
    if (has_items && !items->is_array()) {
      throw std::runtime_error(where.words() +
                               ": список позиций не является списком: " + to_json_line(*items));
    }
    if (has_items) {
      add_item_lines(receipt, *items, where.receipt, sheet);
    } else {
      add_receipt_line(member(receipt, "receipt_date"), member(receipt, "receipt_number"),
                       member(receipt, "debit_account"), member(receipt, "supplier_name"),
                       member(receipt, "total_amount"), where, sheet);
    }
    sheet.total += amount_of(member(receipt, "total_amount"), where);
  }
  return sheet;
}

std::optional<ReverseSheet> reverse_sheet_from_store(const RecordId& report_id) {
  ReverseSheet sheet;
  int position = 0;
  const bool plain = store::db_each_narrow_receipt(
      report_id, kNarrowColumns, kNarrowMembers, [&](const store::NarrowReceipt& receipt) {
        return add_narrow_receipt(receipt, ++position, sheet);
      });
  if (!plain || position == 0) return std::nullopt;
  return sheet;
}

std::string reverse_sheet_file_name(const Json& report, const std::string& date8) {
  // A missing or null number names the file with an empty one.
  const std::string number = text_of(member(report, "report_number"), "report_number", Place{});
  return file_name_with_number("Авансовый_отчет_", number, "_" + date8 + ".xlsx");
}

fs::path save_reverse_sheet(const ReverseSheet& sheet, const fs::path& folder,
                            const std::string& file_name) {
  const fs::path target = folder / path_from_utf8(file_name);
  try {
    // 0666 less the umask, the permissions an ordinary new file gets. An export, which the
    // program can make again from its store: its flush is left to the system.
    platform::AtomicFile file(target, 0666, platform::AtomicFlush::kBySystem);
    write_workbook(file, sheet, target);
    file.commit();
  } catch (const platform::AtomicSaveError& e) {
    throw_save_failure(e, target);
  }
  return target;
}

std::optional<fs::path> save_reverse_sheet_from_store(const RecordId& report_id,
                                                      const fs::path& folder,
                                                      const std::string& file_name) {
  const fs::path target = folder / path_from_utf8(file_name);
  LinePipe pipe;
  std::jthread reader([&](std::stop_token stop) { read_into(report_id, pipe, stop); });
  ReverseSheet sheet;  // every line, for writing again with the shared strings table
  // Waits for the end of the read: whether it gave the whole sheet (throws the store's failure).
  const auto read_ended = [&]() -> bool {
    std::vector<ReverseSheetLine> chunk;
    while (pipe.take(chunk)) {
      for (ReverseSheetLine& line : chunk) sheet.lines.push_back(std::move(line));
    }
    reader.join();
    pipe.rethrow_failure();
    sheet.total = pipe.total();
    return pipe.whole();
  };
  try {
    platform::AtomicFile file(target, 0666, platform::AtomicFlush::kBySystem);
    bool inline_text = true;
    {
      ReverseSheetPart part;
      std::vector<ReverseSheetLine> chunk;
      while (pipe.take(chunk)) {
        for (ReverseSheetLine& line : chunk) {
          inline_text = inline_text && reads_back_inline(line);
          if (inline_text) part.line(line);
          sheet.lines.push_back(std::move(line));
        }
      }
      if (!read_ended()) return std::nullopt;
      if (inline_text) file.write(package_with(part.finish(sheet.total), target));
    }
    if (!inline_text) write_workbook_with_table(file.temporary_path(), sheet, target);
    file.commit();
  } catch (...) {
    // The full way meets the failure again and tells it in its order: the store's, a
    // record's, then the saving's.
    reader.request_stop();
    if (reader.joinable()) reader.join();
    return std::nullopt;
  }
  return target;
}

}  // namespace avans::exports
