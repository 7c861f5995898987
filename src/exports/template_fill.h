// Filling the active sheet of an АО-1 template for one report: the placeholder pass, room for
// the receipts, the cleared receipt rows, one row per receipt (its document's line grown over
// the row's height, exports/form_lines.h), the fixed date and advance cells, and the tear-off
// receipt's date. Works on an open workbook only; gathering the records
// and saving are the caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/json_text.h"
#include "exports/date_parts.h"
#include "xlsx/xlsx_workbook.h"

namespace avans::exports {

// Row, column and other places of the form that the export relies on.
constexpr int kReceiptStartRow = 63;
constexpr int kClearLastColumn = 49;  // AW; column 50 is left alone
constexpr int kTearOffFirstRow = 70;
constexpr int kTearOffLastRow = 84;
// The defined name that marks the template's receipt table.
constexpr const char kReceiptRowsName[] = "receipt_rows";

// The receipt row's column of the debit account ("Дебет счета, субсчета"), written only for
// a receipt whose account is set; it lies within the cleared columns.
constexpr int kDebitAccountColumn = 49;

struct Placeholder {
  std::string name;
  Json value;
  // A money placeholder: a text cell that holds it alone becomes the value as a number (the
  // cell's style kept); inside longer text, and in a formula's string literal, it reads
  // "5 311,00". `value` is then a double rounded to kopecks, or null for a sum there is none
  // of (a line of the bookkeeping entry beyond its accounts), which empties such a cell.
  bool money = false;
};

// The placeholders of the bookkeeping entry's lines: "{{ENTRY_DEBIT_<n>}}" and
// "{{ENTRY_SUM_<n>}}", n from 1.
inline constexpr const char kEntryDebitPrefix[] = "{{ENTRY_DEBIT_";
inline constexpr const char kEntrySumPrefix[] = "{{ENTRY_SUM_";
// The most lines a template's entry block may have.
constexpr int kMaxEntryLines = 99;

struct FillValues {
  std::vector<Placeholder> placeholders;  // in the order they are applied
  DateParts date;
  // The sum the head approves under "УТВЕРЖДАЮ" (row 11): the total accepted for the books.
  std::int64_t approved_rubles = 0;
  std::int64_t approved_kopecks = 0;
};

// The item text of a receipt row: the item names joined with ", " and cut to 50 code points
// ("..." at the end), or the supplier's name when there are no items. Throws for an item name
// that is neither text nor missing.
Json receipt_item_text(const Json& receipt);

// How many lines the sheet's entry block has: the largest n of an "{{ENTRY_DEBIT_<n>}}" or
// "{{ENTRY_SUM_<n>}}" in its text cells (at most kMaxEntryLines), 0 when it has none.
int entry_block_lines(const xlsx::Worksheet& sheet);

// The placeholder pass over the used range. Text cells stay text (whatever they now begin
// with), except that a cell holding a money placeholder alone becomes a number; in a formula a
// value goes in as a string literal unless it is a number, so that no value from the records
// becomes formula code.
void replace_placeholders(xlsx::Worksheet& sheet, const std::vector<Placeholder>& placeholders);

// When the template marks its receipt table with `receipt_rows` (starting at or above row 63
// on the active sheet) and n + 5 rows from row 63 do not fit in it, inserts the missing rows at
// the table's end and returns how many; 0 otherwise.
int make_room_for_receipts(xlsx::Workbook& workbook, int receipts);

// Every step of the filling, in order; "Ошибка записи в ячейку" lines go to `diagnostics`.
void fill_template(xlsx::Workbook& workbook, const FillValues& values, const Json& receipts,
                   std::ostream& diagnostics);

}  // namespace avans::exports
