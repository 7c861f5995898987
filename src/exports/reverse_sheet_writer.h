// The reverse side of form АО-1 as a new workbook: one line per expense item of every receipt
// (or per receipt without items), the total line and the accountable person's signature lines.
// Every amount is checked before the workbook is saved, so a bad record leaves no file behind:
// records are read into lines first, or, read straight from the store, while the workbook is
// built and before it is closed. The sheet part is written by ReverseSheetPart as the lines
// come, the workbook's other parts by libxlsxwriter (which writes the whole workbook itself only
// for text that must go to a table of shared strings). The file is written under a temporary
// name in the target folder and renamed into place, so a reader never sees half a workbook. Text
// that a workbook cannot hold (a NUL, U+FFFE, U+FFFF, bytes that are no UTF-8) is written as
// U+FFFD, one for each such character, rather than making the whole file unreadable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::exports {

// One data row of the sheet. Empty text leaves its cell empty.
struct ReverseSheetLine {
  std::optional<int> position;  // the receipt's 1-based position, on its first row only
  std::string date;
  std::string number;
  std::string name;
  double amount = 0;
  std::string debit_account;  // the receipt's account, on each of its rows; empty when not set
};

struct ReverseSheet {
  std::vector<ReverseSheetLine> lines;
  double total = 0;  // the receipts' own totals, summed in receipt order
};

// The sheet's content from receipt records (with decoded `items`), in their order. Throws
// std::runtime_error naming the receipt when an amount is no number or a record has no shape
// the sheet can show.
ReverseSheet reverse_sheet_from_receipts(const Json& receipts);

// The same content read straight from the store for the report's receipts, without building
// their records; nothing when the report has no receipts or when some record is not as the
// program writes its own or is refused (read db_get_receipts' records with the function above
// then, which words the failure).
std::optional<ReverseSheet> reverse_sheet_from_store(const RecordId& report_id);

// The same content from the store saved as save_reverse_sheet saves a sheet, the workbook written
// while the receipts are still being read; its path. Nothing is saved and nothing answered
// when reverse_sheet_from_store would answer nothing or when anything fails: the caller takes
// the full way then (db_get_receipts, reverse_sheet_from_receipts, save_reverse_sheet), which
// meets the failure again and words it.
std::optional<std::filesystem::path> save_reverse_sheet_from_store(
    const RecordId& report_id, const std::filesystem::path& folder, const std::string& file_name);

// "Авансовый_отчет_<safe number>_<date8>.xlsx", the number shortened when the name would be
// too long; a report without `report_number` counts as having an empty one.
std::string reverse_sheet_file_name(const Json& report, const std::string& date8);

// Writes `sheet` as `folder`/`file_name`, replacing a file of that name. Throws
// std::runtime_error with the cause when the workbook cannot be saved; nothing is left behind
// under either name then.
std::filesystem::path save_reverse_sheet(const ReverseSheet& sheet,
                                         const std::filesystem::path& folder,
                                         const std::string& file_name);

}  // namespace avans::exports
