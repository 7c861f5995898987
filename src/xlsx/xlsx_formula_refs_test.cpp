/*
 * Compares whole formulas before and after rewriting, first for rows inserted into a sheet, then
 * for shared formulas moved to another cell.
 */
#include "xlsx/xlsx_formula_refs.h"

#include <gtest/gtest.h>

namespace avans::xlsx {
namespace {

TEST(XlsxFormulaRefs, ShiftsRowsAtAndBelowTheInsertionOnly) {
  const struct {
    const char* formula;
    const char* shifted;  // 3 rows inserted before row 10 of "Лист1"
  } cases[] = {
      {"A9+A10", "A9+A13"},
      {"SUM($A$5:$B$12)", "SUM($A$5:$B$15)"},
      {"SUM(A10:A20)*$C$10", "SUM(A13:A23)*$C$13"},
      {"Лист1!A10", "Лист1!A13"},
      {"'Лист1'!A10:B11", "'Лист1'!A13:B14"},
      {"Other!A10+A10", "Other!A10+A13"},
      {"'Other'!A10:B11", "'Other'!A10:B11"},
      {"[1]Лист1!A10", "[1]Лист1!A10"},
      {"SUM(Лист1:Other!A10)", "SUM(Лист1:Other!A10)"},
      {"\"A10 stays\"&A10", "\"A10 stays\"&A13"},
      {"\"say \"\"B10\"\"\"&B10", "\"say \"\"B10\"\"\"&B13"},
      {"SUM(10:12)+SUM(A:A)", "SUM(13:15)+SUM(A:A)"},
      {"LOG10(100)+1.5E+10", "LOG10(100)+1.5E+10"},
      {"Table1[[#This Row],[A10]]", "Table1[[#This Row],[A10]]"},
      {"A1048575", "#REF!"},
  };
  // The last case moves row 1048575 to 1048578, past the sheet's last row 1048576, so the
  // reference turns into the error text.
  for (const auto& c : cases) {
    EXPECT_EQ(shift_formula_rows(c.formula, "Лист1", true, 10, 3), c.shifted) << c.formula;
  }
  // In a defined name an unqualified reference names no particular sheet.
  EXPECT_EQ(shift_formula_rows("A10+Лист1!A10", "Лист1", false, 10, 3), "A10+Лист1!A13");
}

TEST(XlsxFormulaRefs, TranslatesRelativePartsOfSharedFormulas) {
  // Two rows down and one column right: A1 becomes B3, B$2 keeps its row as C$2, and $C3 keeps its
  // column as $C5.
  EXPECT_EQ(translate_formula("A1*$B$1+B$2+$C3", 2, 1), "B3*$B$1+C$2+$C5");
  EXPECT_EQ(translate_formula("SUM(A1:A3)&\"A1\"", 1, 0), "SUM(A2:A4)&\"A1\"");
  EXPECT_EQ(translate_formula("A1", -1, 0), "#REF!");
}

}  // namespace
}  // namespace avans::xlsx
