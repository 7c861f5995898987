/*
 * Turns A1-style text into row and column numbers and back. Column letters are base 26 with digits
 * 1 to 26 and no zero, so reading adds 1 to a letter's offset and writing subtracts 1 before it
 * divides. Both cell parsers share one template and differ only in how they find the end of the
 * text; the range functions build on the single-cell ones. Malformed text gives nullopt, not an
 * exception.
 */
#include "xlsx/xlsx_cell_ref.h"

#include <algorithm>
#include <charconv>

namespace avans::xlsx {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> column_number(std::string_view letters) {
  // Three letters reach at most ZZZ = 18278, so the sum cannot overflow before the limit check.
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

std::string column_letters(int column) {
  char buf[8];
  char* const end = buf + sizeof buf;
  char* p = end;
  // Fills the buffer from its end, last letter first. For 52: 51 % 26 = 25 gives Z, 51 / 26 = 1 is
  // left, then 0 % 26 gives A, so "AZ". A column of zero or less gives an empty string.
  while (column > 0 && p > buf) {
    *--p = static_cast<char>('A' + (column - 1) % 26);
    column = (column - 1) / 26;
  }
  return std::string(p, end);
}

namespace {

// One pass: every cell of a sheet is read through here. `more(p)` says whether the text goes
// on at p: before its end, or before its NUL for text that is not measured first.
template <typename More>
std::optional<CellRef> read_cell_ref(const char* p, More more) {
  if (more(p) && *p == '$') ++p;
  int column = 0;
  int letters = 0;
  for (; more(p) && (is_upper(*p) || is_lower(*p)); ++p) {
    if (++letters > 3) return std::nullopt;
    // Clearing bit 0x20 makes an ASCII letter upper case; the loop condition has let only letters
    // through. "AJ" gives 1 * 26 + 10 = 36.
    column = column * 26 + ((*p & ~0x20) - 'A' + 1);
  }
  if (letters == 0 || column > kMaxColumn) return std::nullopt;
  if (more(p) && *p == '$') ++p;
  if (!more(p) || *p < '1' || *p > '9') return std::nullopt;  // a row, without a leading zero
  int row = 0;
  for (; more(p); ++p) {
    if (!is_digit(*p)) return std::nullopt;
    row = row * 10 + (*p - '0');
    // Checked at each digit, so row never passes 10485769 and a long run of digits is refused
    // before int overflows.
    if (row > kMaxRow) return std::nullopt;
  }
  return CellRef{row, column};
}

}  // namespace

std::optional<CellRef> parse_cell_ref(std::string_view text) {
  const char* const end = text.data() + text.size();
  return read_cell_ref(text.data(), [end](const char* p) { return p < end; });
}

std::optional<CellRef> parse_cell_ref_text(const char* text) {
  return read_cell_ref(text, [](const char* p) { return *p != '\0'; });
}

size_t format_cell_ref(CellRef ref, char* out) {
  char letters[8];
  int n = 0;
  for (int column = ref.column; column > 0 && n < 8; column = (column - 1) / 26) {
    letters[n++] = static_cast<char>('A' + (column - 1) % 26);
  }
  size_t size = 0;
  while (n > 0) out[size++] = letters[--n];
  const auto [end, ec] = std::to_chars(out + size, out + kCellRefChars - 1, ref.row);
  size = ec == std::errc() ? static_cast<size_t>(end - out) : size;
  out[size] = '\0';
  return size;
}

std::string format_cell_ref(CellRef ref) {
  char buf[kCellRefChars];
  return std::string(buf, format_cell_ref(ref, buf));
}

std::optional<CellRange> parse_range(std::string_view text) {
  const size_t colon = text.find(':');
  // Without a colon, substr(0, npos) is the whole text, so a single cell takes the same path.
  const auto first = parse_cell_ref(text.substr(0, colon));
  if (!first) return std::nullopt;
  if (colon == std::string_view::npos) return CellRange{*first, *first};
  const auto last = parse_cell_ref(text.substr(colon + 1));
  if (!last) return std::nullopt;
  // Rows and columns are ordered separately, so "B1:A5" becomes A1:B5 just as "B5:A1" does.
  return CellRange{{std::min(first->row, last->row), std::min(first->column, last->column)},
                   {std::max(first->row, last->row), std::max(first->column, last->column)}};
}

std::string format_range(const CellRange& range) {
  if (range.first == range.last) return format_cell_ref(range.first);
  return format_cell_ref(range.first) + ":" + format_cell_ref(range.last);
}

}  // namespace avans::xlsx
