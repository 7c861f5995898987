/*
 * Converts between A1-style text and row and column numbers counted from 1. Parsing works down
 * from range to cell to column letters, and a rejection at any level comes back as an empty
 * optional, not an exception. Formatting goes the other way and checks no limits.
 */
#include "export/xlsx_cell_ref.h"

#include <algorithm>

namespace avans::xlsx {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reads the letters as base 26 with digits 1 to 26, in either case: "AW" gives 1 * 26 + 23 = 49.
std::optional<int> column_number(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  int column = 0;
  for (char c : letters) {
    if (is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (!is_upper(c)) return std::nullopt;
    column = column * 26 + (c - 'A' + 1);
  }
  if (column > kMaxColumn) return std::nullopt;
  return column;
}

// No digit stands for zero, hence the minus one: 52 leaves 25, "Z", then 51 / 26 = 1, "A", so
// "AZ". Zero or less gives empty text.
std::string column_letters(int column) {
  std::string letters;
  while (column > 0) {
    const int rest = (column - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + rest));
    column = (column - 1) / 26;
  }
  return letters;
}

std::optional<CellRef> parse_cell_ref(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  const size_t letters_start = i;
  while (i < text.size() && (is_upper(text[i]) || is_lower(text[i]))) ++i;
  const auto column = column_number(text.substr(letters_start, i - letters_start));
  if (!column) return std::nullopt;
  if (i < text.size() && text[i] == '$') ++i;
  const size_t digits_start = i;
  long row = 0;
  // Stopping once the row passes the limit keeps a long run of digits from overflowing; the checks
  // below then reject it.
  while (i < text.size() && is_digit(text[i]) && row <= kMaxRow) {
    row = row * 10 + (text[i] - '0');
    ++i;
  }
  if (i == digits_start || i != text.size() || text[digits_start] == '0') return std::nullopt;
  if (row < 1 || row > kMaxRow) return std::nullopt;
  return CellRef{static_cast<int>(row), *column};
}

std::string format_cell_ref(CellRef ref) {
  return column_letters(ref.column) + std::to_string(ref.row);
}

std::optional<CellRange> parse_range(std::string_view text) {
  const size_t colon = text.find(':');
  const auto first = parse_cell_ref(text.substr(0, colon));
  if (!first) return std::nullopt;
  if (colon == std::string_view::npos) return CellRange{*first, *first};
  const auto last = parse_cell_ref(text.substr(colon + 1));
  if (!last) return std::nullopt;
  // Opposite corners may come in any order: "C5:A9" becomes A5:C9, so first is never below or
  // right of last.
  return CellRange{{std::min(first->row, last->row), std::min(first->column, last->column)},
                   {std::max(first->row, last->row), std::max(first->column, last->column)}};
}

std::string format_range(const CellRange& range) {
  if (range.first == range.last) return format_cell_ref(range.first);
  return format_cell_ref(range.first) + ":" + format_cell_ref(range.last);
}

}  // namespace avans::xlsx
