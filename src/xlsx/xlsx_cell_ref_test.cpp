/*
 * Checks cell references where the notation turns over, such as Z to AA and ZZ to AAA, and at the
 * sheet's last cell, with values just past the edge refused. Cell texts mostly go through a helper
 * that holds the two readers against each other, and formatted cells are parsed back to where they
 * came from.
 */
#include "xlsx/xlsx_cell_ref.h"

#include <gtest/gtest.h>

namespace avans::xlsx {
namespace {

TEST(XlsxCellRef, ColumnLettersBothWays) {
  const struct {
    int column;
    const char* letters;
  } cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {49, "AW"},
               {52, "AZ"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(column_letters(c.column), c.letters);
    EXPECT_EQ(column_number(c.letters), c.column) << c.letters;
  }
  EXPECT_EQ(column_number("XFE"), std::nullopt);
  EXPECT_EQ(column_number("AAAA"), std::nullopt);
  EXPECT_EQ(column_number(""), std::nullopt);
}

// The measured and the NUL-ended reading of a place, which must agree.
std::optional<CellRef> parsed(const char* text) {
  const auto measured = parse_cell_ref(text);
  // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function that
  // has a result.
  EXPECT_EQ(parse_cell_ref_text(text), measured) << text;
  return measured;
}

TEST(XlsxCellRef, ParsesCellsAndRanges) {
  EXPECT_EQ(parsed("AJ11"), (CellRef{11, 36}));
  EXPECT_EQ(parsed("$AW$70"), (CellRef{70, 49}));
  for (const char* bad : {"", "$", "A", "A$", "11", "A0", "A01", "A1B", "A1048577", "1A", "A 1"}) {
    EXPECT_EQ(parsed(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parsed("$xfd$1048576"), (CellRef{kMaxRow, kMaxColumn}));
  // The last text would overflow an int if the row were checked only after its final digit; the
  // doubled signs show that one $ at most is taken before each half.
  for (const char* bad : {"XFE1", "AAAA1", "A1$", "$$A1", "A$$1", "A99999999999"}) {
    EXPECT_EQ(parsed(bad), std::nullopt) << bad;
  }
  // A view ends where it says, before the rest of its text.
  EXPECT_EQ(parse_cell_ref(std::string_view("B12x", 3)), (CellRef{12, 2}));
  EXPECT_EQ(parse_range("B5:A1"), (CellRange{{1, 1}, {5, 2}}));
  EXPECT_EQ(parse_range("$A$63:$AW$70"), (CellRange{{63, 1}, {70, 49}}));
  EXPECT_EQ(parse_range("C3"), (CellRange{{3, 3}, {3, 3}}));
  EXPECT_EQ(parse_range("A1:"), std::nullopt);
  EXPECT_EQ(format_range({{63, 1}, {70, 49}}), "A63:AW70");
  EXPECT_EQ(format_range({{3, 3}, {3, 3}}), "C3");
}

TEST(XlsxCellRef, FormatsCellsIntoBuffersAndStrings) {
  for (const CellRef ref : {CellRef{1, 1}, CellRef{63, 49}, CellRef{kMaxRow, kMaxColumn}}) {
    char buf[kCellRefChars];
    const size_t n = format_cell_ref(ref, buf);
    EXPECT_EQ(std::string(buf, n), format_cell_ref(ref));
    EXPECT_EQ(buf[n], '\0');
    // The buffer is read here up to its NUL, so a misplaced NUL would change the parsed cell.
    EXPECT_EQ(parse_cell_ref(buf), ref) << buf;
  }
  EXPECT_EQ(format_cell_ref({kMaxRow, kMaxColumn}), "XFD1048576");
}

}  // namespace
}  // namespace avans::xlsx
