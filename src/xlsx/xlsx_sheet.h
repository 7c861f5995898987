// One worksheet of a workbook open for editing: its cells, used range and merged ranges, read
// and written in place in the part's XML so that everything the program does not touch (styles,
// row heights, column widths, print setup, conditional formats) is saved as it was.
//
// Reading follows the cell's type: shared strings and inline strings (rich-text runs joined),
// numbers, formulas (their text, without "="; a shared formula's member reads as translated
// from its group's master), booleans and errors. Writing keeps the cell's style: text always
// goes in as an inline string, never as a formula, whatever it begins with. Cells stay in
// column order and rows in row order. A covered cell (inside a merged range, not its top-left)
// is never written. Not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xlsx/xlsx_cell_ref.h"

namespace avans::xlsx {

enum class CellKind { kEmpty, kText, kNumber, kFormula, kBoolean, kError, kOther };

struct CellValue {
  CellKind kind = CellKind::kEmpty;
  std::string text;   // the text, the formula without "=", or the stored value as written
  double number = 0;  // for kNumber
};

class Worksheet {
 public:
  // `shared_strings` must outlive the sheet.
  Worksheet(std::string name, std::string part_name, std::unique_ptr<pugi::xml_document> doc,
            const std::vector<std::string>* shared_strings);
  ~Worksheet();

  const std::string& name() const { return name_; }
  const std::string& part_name() const { return part_name_; }

  // The last row and column that hold a cell element (1 for an empty sheet). A cell emptied by
  // clear() keeps its style and still counts.
  int max_row() const;
  int max_column() const;

  // The place of every cell element that holds content (a value, a formula, text), by row and
  // within a row by column; the bare styled cells that make up most of a form are left out.
  std::vector<CellRef> content_cell_refs() const;

  const std::vector<CellRange>& merged_ranges() const { return merges_; }
  bool is_covered(int row, int column) const;

  CellValue value(int row, int column) const;

  // Each throws XlsxError for a covered cell or a cell outside the sheet.
  void set_text(int row, int column, std::string_view text);
  void set_number(int row, int column, std::int64_t value);
  void set_number(int row, int column, double value);  // throws for a value that is not finite
  void set_formula(int row, int column, std::string_view formula);  // without "="
  // Removes the content and keeps the style; an empty cell stays as it is.
  void clear(int row, int column);

  // The row's height in points as the sheet sets it (`ht`), or the sheet's default row height
  // for a row without one of its own (15, Excel's, when the sheet names none).
  double row_height(int row) const;
  // Gives the row a height of its own in points; a row without an element gets one.
  void set_row_height(int row, double points);
  // The column's width in characters of the default font, as the sheet's column definitions
  // give it, or the sheet's default width (8.43, Excel's, when it names none).
  double column_width(int column) const;

  // Inserts `count` empty rows before `at_row`, moving every row from there down with its
  // cells, heights and merged ranges, and moving the references of this sheet's formulas,
  // conditional formats, validations, hyperlinks, views and page breaks. The new rows take the
  // style, height and single-row merged ranges of row `at_row` - 1. References held outside the
  // sheet (defined names) are the workbook's to move.
  void insert_rows(int at_row, int count);

  bool modified() const { return modified_; }
  std::string serialize() const;

 private:
  // A row's cells by column, in ascending order: rows are short and filled left to right, so a
  // sorted vector is both the cheapest to build and to search.
  using Cells = std::vector<std::pair<int, pugi::xml_node>>;
  struct Row {
    pugi::xml_node node;
    Cells cells;
  };
  struct SharedGroup {
    CellRef master;
    std::string formula;
  };

  void index();
  void index_merges();
  // merges_by_row_ and tall_merges_ for merges_ as they stand.
  void index_merge_rows();
  // The row's entry, or null; the last one found is kept, as lookups come row by row.
  const Row* find_row(int row) const;
  pugi::xml_node cell_node(int row, int column) const;
  pugi::xml_node ensure_cell(int row, int column);
  Row& ensure_row(int row);
  pugi::xml_node writable_cell(int row, int column);
  void remove_content(pugi::xml_node cell);
  void unshare(pugi::xml_node cell);
  void expand_shared_group(const std::string& si);
  void expand_all_shared_groups();
  std::string formula_text(pugi::xml_node cell, pugi::xml_node f) const;
  // The steps of insert_rows, kept in xlsx_row_insertion.cpp.
  void shift_rows_below(int at_row, int count);
  void shift_sheet_refs(int at_row, int count);
  void copy_pattern_rows(int pattern_row, int at_row, int count);
  // A row after the pattern with its attributes but the number, and its cells' places (no
  // number yet) and styles.
  pugi::xml_node new_pattern_row(const Row& pattern);

  std::string name_;
  std::string part_name_;
  std::unique_ptr<pugi::xml_document> doc_;
  const std::vector<std::string>* shared_strings_;
  pugi::xml_node sheet_data_;
  std::map<int, Row> rows_;
  std::vector<CellRange> merges_;
  std::vector<std::pair<int, int>> merges_by_row_;  // (row, merge index), sorted
  std::vector<int> tall_merges_;                    // merges too tall to index row by row
  mutable int found_row_number_ = 0;
  mutable const Row* found_row_ = nullptr;
  // The span of merges_by_row_ for the row looked up last: callers go row by row.
  mutable int cached_row_ = 0;
  mutable size_t cached_first_ = 0;
  mutable size_t cached_last_ = 0;
  std::unordered_map<std::string, SharedGroup> shared_groups_;
  bool modified_ = false;
};

}  // namespace avans::xlsx
