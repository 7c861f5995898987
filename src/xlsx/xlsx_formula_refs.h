// Rewriting the cell references inside formula text (cells, formulas of shared groups, defined
// names, print areas). The scanner understands string literals, quoted and plain sheet names,
// external and structured references in brackets, cell references ($A$1), whole-row ranges
// (5:10) and whole-column ranges (A:C); everything else is copied as it stands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace avans::xlsx {

struct FormulaRef {
  enum class Kind { kCell, kRow, kColumn };
  Kind kind = Kind::kCell;
  // The sheet the reference names: nullopt for an unqualified reference; a 3-D or external
  // reference gets a sheet text that no sheet has ("\x01").
  std::optional<std::string> sheet;
  int row = 0;     // 0 for a whole-column reference
  int column = 0;  // 0 for a whole-row reference
  bool row_absolute = false;
  bool column_absolute = false;
};

// Calls `edit` on every reference in `formula` and writes each back as edited. A reference
// moved outside the sheet becomes "#REF!".
std::string rewrite_formula_refs(std::string_view formula,
                                 const std::function<void(FormulaRef&)>& edit);

// Rows at or below `at_row` move down by `count` in every reference to the sheet `sheet_name`
// (and in unqualified ones when `unqualified_is_sheet`), absolute or not.
std::string shift_formula_rows(std::string_view formula, const std::string& sheet_name,
                               bool unqualified_is_sheet, int at_row, int count);

// The formula of a shared group's master as it reads in a cell `rows` below and `columns` to
// the right: relative parts move, absolute parts stay.
std::string translate_formula(std::string_view formula, int rows, int columns);

}  // namespace avans::xlsx
