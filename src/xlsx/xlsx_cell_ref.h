// A1-style cell references of a worksheet: column letters, single cells ("AJ11", "$A$63") and
// rectangular ranges ("A63:AW70"). Rows and columns count from 1; the sheet's limits are
// 1 048 576 rows and 16 384 columns (XFD).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace avans::xlsx {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

struct CellRef {
  int row = 0;
  int column = 0;
  bool operator==(const CellRef&) const = default;
};

struct CellRange {
  CellRef first;  // top-left
  CellRef last;   // bottom-right
  bool contains(int row, int column) const {
    return row >= first.row && row <= last.row && column >= first.column && column <= last.column;
  }
  bool intersects(const CellRange& other) const {
    return first.row <= other.last.row && other.first.row <= last.row &&
           first.column <= other.last.column && other.first.column <= last.column;
  }
  bool operator==(const CellRange&) const = default;
};

// "A" -> 1, "AW" -> 49; nullopt for anything but 1..3 letters within the sheet's columns.
std::optional<int> column_number(std::string_view letters);
// 1 -> "A", 52 -> "AZ".
std::string column_letters(int column);

// "AJ11" or "$AJ$11"; nullopt when the text is not exactly one reference.
std::optional<CellRef> parse_cell_ref(std::string_view text);
// The same for text that ends at its NUL (an attribute's value), read without measuring it.
std::optional<CellRef> parse_cell_ref_text(const char* text);
std::string format_cell_ref(CellRef ref);
// The same written into `out` (kCellRefChars at least) with a closing NUL, without allocating;
// returns its length.
constexpr size_t kCellRefChars = 24;
size_t format_cell_ref(CellRef ref, char* out);

// "A1:B2", "$A$1:$B$2" or a single cell "C3"; the corners are put in order.
std::optional<CellRange> parse_range(std::string_view text);
// "A1:B2", or "A1" for a range of one cell.
std::string format_range(const CellRange& range);

}  // namespace avans::xlsx
