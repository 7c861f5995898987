/*
 * Reads and edits the cells of one worksheet inside its XML tree, beside an index of rows, cells
 * and merged ranges whose handles point into that tree. The constructor builds the index, and
 * lookups by row and column go through find_row and the column-sorted cells of the row. Cell
 * writes first pass writable_cell, which checks the place; ensure_row and ensure_cell then add
 * what is missing to tree and index together. A shared formula group is expanded into plain
 * formulas before one of its cells is overwritten. serialize refreshes the stored dimension and
 * merge count, then writes the tree out.
 */
#include "xlsx/xlsx_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_formula_refs.h"
#include "xlsx/xlsx_xml.h"

namespace avans::xlsx {
namespace {

// A merged range taller than this is checked on every lookup instead of being indexed by row.
constexpr int kIndexedMergeHeight = 1024;

// Inserts a new element named `qname` before the first child element named one of `before`,
// or at the end.
pugi::xml_node insert_before_any(pugi::xml_node parent, const std::string& qname,
                                 std::initializer_list<std::string_view> before) {
  // The first matching child in document order decides, so the order of the names in `before` has
  // no effect.
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    for (auto b : before) {
      if (local_name(c) == b) return parent.insert_child_before(qname.c_str(), c);
    }
  }
  return parent.append_child(qname.c_str());
}

// True for text whose blanks a reader may drop or fold unless told to keep them: a blank at either
// end, a line feed, or two spaces in a row. "a b" needs nothing, " a" does. Empty text returns
// early, since front() and back() need a character.
bool needs_space_preserve(std::string_view text) {
  if (text.empty()) return false;
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return ws(text.front()) || ws(text.back()) || text.find('\n') != std::string_view::npos ||
         text.find("  ") != std::string_view::npos;
}

using Cells = std::vector<std::pair<int, pugi::xml_node>>;

// The first cell at or to the right of `column`: either the holder of the place or the one to
// insert before. Needs cells sorted by column. With columns 1, 3 and 7, asking for 2 or 3 gives 3,
// and asking for 8 gives end().
Cells::const_iterator lower_cell(const Cells& cells, int column) {
  return std::lower_bound(cells.begin(), cells.end(), column,
                          [](const auto& cell, int c) { return cell.first < c; });
}

// Adds a cell at its column's place; a second cell for a column already held is passed over,
// the first one read standing for the place.
void add_cell(Cells& cells, int column, pugi::xml_node node) {
  // Cells that come left to right are simply appended. Past this test the last column is at least
  // `column`, so lower_cell cannot return end() and `at` may be dereferenced.
  if (cells.empty() || cells.back().first < column) {
    cells.emplace_back(column, node);
    return;
  }
  const auto at = lower_cell(cells, column);
  if (at->first != column) cells.emplace(at, column, node);
}

// The cell elements of a row, as child_named and next_named find them: a sheet holds thousands,
// nearly all named "c" without a prefix, which is settled before the general comparison.
bool is_cell_element(const pugi::xml_node& node) {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  return (name[0] == 'c' && name[1] == '\0') || local_name(node) == "c";
}

pugi::xml_node next_cell(pugi::xml_node node) {
  for (node = node.next_sibling(); node && !is_cell_element(node); node = node.next_sibling()) {
  }
  return node;
}

pugi::xml_node first_cell(const pugi::xml_node& row) {
  const auto c = row.first_child();
  return !c || is_cell_element(c) ? c : next_cell(c);
}

std::string double_text(double value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

}  // namespace

// Takes over the document but keeps only a pointer to the shared strings, which must outlive the
// sheet. The pointer may be null; value() then gives empty text for cells of type "s".
Worksheet::Worksheet(std::string name, std::string part_name,
                     std::unique_ptr<pugi::xml_document> doc,
                     const std::vector<std::string>* shared_strings)
    : name_(std::move(name)),
      part_name_(std::move(part_name)),
      doc_(std::move(doc)),
      shared_strings_(shared_strings) {
  auto root = doc_->document_element();
  if (local_name(root) != "worksheet") {
    throw XlsxError("Часть «" + part_name_ + "» не является листом с ячейками");
  }
  // index() and ensure_row work on this node, so it has to exist even in an empty sheet. The names
  // below are the elements that follow sheetData in a worksheet, and a new one goes ahead of the
  // first of them found.
  sheet_data_ = child_named(root, "sheetData");
  if (!sheet_data_) {
    // Required by the format, but some writers leave it out of an empty sheet.
    sheet_data_ = insert_before_any(root, qualified(root, "sheetData"),
                                    {"sheetCalcPr",
                                     "sheetProtection",
                                     "protectedRanges",
                                     "scenarios",
                                     "autoFilter",
                                     "sortState",
                                     "dataConsolidate",
                                     "customSheetViews",
                                     "mergeCells",
                                     "phoneticPr",
                                     "conditionalFormatting",
                                     "dataValidations",
                                     "hyperlinks",
                                     "printOptions",
                                     "pageMargins",
                                     "pageSetup",
                                     "headerFooter",
                                     "rowBreaks",
                                     "colBreaks",
                                     "customProperties",
                                     "cellWatches",
                                     "ignoredErrors",
                                     "smartTags",
                                     "drawing",
                                     "legacyDrawing",
                                     "legacyDrawingHF",
                                     "picture",
                                     "oleObjects",
                                     "controls",
                                     "webPublishItems",
                                     "tableParts",
                                     "extLst"});
  }
  index();
  index_merges();
}

Worksheet::~Worksheet() = default;

// Fills rows_ and shared_groups_ in one pass over the tree. A row or cell without a number takes
// the place after its predecessor: row 6 after row 5, C5 after B5. found_row_ is dropped first
// because it points into rows_, which is about to be emptied.
void Worksheet::index() {
  found_row_ = nullptr;
  rows_.clear();
  shared_groups_.clear();
  int next_row = 1;
  size_t cells_before = 0;  // the rows of a sheet are much alike: the last one's size is a guess
  for (auto row = child_named(sheet_data_, "row"); row; row = next_named(row, "row")) {
    auto r = parse_int(row.attribute("r").value());
    const int row_number = (r && *r >= 1 && *r <= kMaxRow) ? *r : next_row;
    if (!r) set_attr(row, "r", std::to_string(row_number));
    next_row = row_number + 1;
    // A row number met a second time yields the entry already there: the first element stays its
    // node, and the cells of both join one list.
    Row& entry = rows_.try_emplace(rows_.end(), row_number)->second;  // rows come in order
    if (!entry.node) entry.node = row;
    if (entry.cells.empty()) entry.cells.reserve(cells_before);
    int next_column = 1;
    for (auto c = first_cell(row); c; c = next_cell(c)) {
      auto r_attribute = c.first_attribute();  // where writers put it
      if (!r_attribute || std::strcmp(r_attribute.name(), "r") != 0) r_attribute = c.attribute("r");
      const auto ref = parse_cell_ref_text(r_attribute.value());
      const int column = ref ? ref->column : next_column;
      // The place is written back because formula_text reads a cell's own "r" to measure its
      // distance from the group's master.
      if (!ref) set_attr(c, "r", format_cell_ref({row_number, column}));
      next_column = column + 1;
      add_cell(entry.cells, column, c);
      const auto f = c.first_child() ? child_named(c, "f") : pugi::xml_node();
      // The master of a group is told by its "ref" together with a text of its own. Its place and
      // text are copied, so the other members can still be translated after the master's element
      // has changed.
      if (f && std::string_view(f.attribute("t").value()) == "shared" && f.attribute("ref")) {
        const std::string text = element_text(f);
        if (!text.empty()) {
          shared_groups_[f.attribute("si").value()] = {{row_number, column}, text};
        }
      }
    }
    cells_before = entry.cells.size();
  }
}

void Worksheet::index_merges() {
  merges_.clear();
  const auto merge_cells = child_named(doc_->document_element(), "mergeCells");
  for (auto m = child_named(merge_cells, "mergeCell"); m; m = next_named(m, "mergeCell")) {
    // A ref that does not parse gets no entry here, though its element stays in the tree and
    // serialize still counts it.
    if (const auto range = parse_range(m.attribute("ref").value())) merges_.push_back(*range);
  }
  index_merge_rows();
}

// Derives the lookup by row from merges_. It must run again whenever merges_ changes, as
// insert_rows does, because the entries are positions in that list. A2:C4 gives one entry each for
// rows 2, 3 and 4. A merge of 1024 rows is still indexed (its difference is 1023), one of 1025
// goes to tall_merges_.
void Worksheet::index_merge_rows() {
  merges_by_row_.clear();
  tall_merges_.clear();
  for (int index = 0; index < static_cast<int>(merges_.size()); ++index) {
    const CellRange& range = merges_[index];
    if (range.last.row - range.first.row < kIndexedMergeHeight) {
      for (int r = range.first.row; r <= range.last.row; ++r) merges_by_row_.emplace_back(r, index);
    } else {
      tall_merges_.push_back(index);
    }
  }
  // Sorted by row, so that is_covered finds the merges of a row by binary search.
  std::sort(merges_by_row_.begin(), merges_by_row_.end());
  // The cached bounds are offsets into the list just rebuilt, so they go too. Row 0 means nothing
  // is cached, as sheet rows start at 1.
  cached_row_ = 0;
  cached_first_ = cached_last_ = 0;
}

// The last row that has cells, bare styled ones included; rows with attributes alone do not count.
// A sheet without cells gives 1. insert_rows checks its limit against this.
int Worksheet::max_row() const {
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
    if (!it->second.cells.empty()) return it->first;
  }
  return 1;
}

int Worksheet::max_column() const {
  int column = 1;
  for (const auto& [r, row] : rows_) {
    // Cells are sorted by column, so the last one is the rightmost of its row.
    if (!row.cells.empty()) column = std::max(column, row.cells.back().first);
  }
  return column;
}

std::vector<CellRef> Worksheet::content_cell_refs() const {
  std::vector<CellRef> refs;
  for (const auto& [r, row] : rows_) {
    for (const auto& [column, c] : row.cells) {
      if (c.first_child()) refs.push_back({r, column});  // content lives in child elements only
    }
  }
  return refs;
}

// In a merge over B2:D4, C2 and B3 are covered while B2 is not: the top-left cell holds the
// content of the range. The bounds found for a row are kept, so a run of questions about one row
// searches once.
bool Worksheet::is_covered(int row, int column) const {
  const auto covers = [&](int index) {
    const CellRange& m = merges_[index];
    return m.contains(row, column) && !(row == m.first.row && column == m.first.column);
  };
  if (row != cached_row_) {
    // The comparison looks at the row alone, so the 0 in the key plays no part and the bounds
    // enclose every indexed merge of that row.
    const auto [first, last] =
        std::equal_range(merges_by_row_.begin(), merges_by_row_.end(), std::pair<int, int>(row, 0),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    cached_row_ = row;
    cached_first_ = static_cast<size_t>(first - merges_by_row_.begin());
    cached_last_ = static_cast<size_t>(last - merges_by_row_.begin());
  }
  for (size_t i = cached_first_; i < cached_last_; ++i) {
    if (covers(merges_by_row_[i].second)) return true;
  }
  for (int index : tall_merges_) {
    if (covers(index)) return true;
  }
  return false;
}

// Remembers the last row found. The pointer survives added rows, since std::map entries do not
// move, but code that removes entries must reset found_row_, as index and shift_rows_below do. The
// cache is written in a const method, so even lookups on one sheet from two threads need a lock.
const Worksheet::Row* Worksheet::find_row(int row) const {
  if (row == found_row_number_ && found_row_) return found_row_;
  const auto it = rows_.find(row);
  // A miss is not remembered, so a row that ensure_row adds later is found.
  if (it == rows_.end()) return nullptr;
  found_row_number_ = row;
  found_row_ = &it->second;
  return found_row_;
}

pugi::xml_node Worksheet::cell_node(int row, int column) const {
  const Row* entry = find_row(row);
  if (!entry) return {};
  const auto& cells = entry->cells;
  const auto c = lower_cell(cells, column);
  return c == cells.end() || c->first != column ? pugi::xml_node() : c->second;
}

// A member of a shared group without text of its own gets the master's formula, translated by the
// distance between the two cells. With the master B2 holding "A2*2", cell B5 lies 3 rows below and
// reads "A5*2". An unknown group gives empty text.
std::string Worksheet::formula_text(pugi::xml_node cell, pugi::xml_node f) const {
  std::string text = element_text(f);
  if (!text.empty() || std::string_view(f.attribute("t").value()) != "shared") return text;
  const auto group = shared_groups_.find(f.attribute("si").value());
  const auto here = parse_cell_ref(cell.attribute("r").value());
  if (group == shared_groups_.end() || !here) return text;
  return translate_formula(group->second.formula, here->row - group->second.master.row,
                           here->column - group->second.master.column);
}

CellValue Worksheet::value(int row, int column) const {
  const auto c = cell_node(row, column);
  if (!c || !c.first_child()) return {};  // content lives in child elements only
  // The formula goes first: a result stored in "v" and the "t" that describes it are not looked
  // at.
  if (const auto f = child_named(c, "f")) return {CellKind::kFormula, formula_text(c, f)};
  const std::string_view type = c.attribute("t").value();
  const auto v = child_named(c, "v");
  if (type == "inlineStr") {
    if (const auto is = child_named(c, "is")) return {CellKind::kText, string_item_text(is)};
    if (v) return {CellKind::kText, decode_escapes(element_text(v))};
    return {};
  }
  if (!v) return {};
  const std::string text = element_text(v);
  if (type == "s") {
    const auto index = parse_int(text);
    // The sign is tested before the cast to size_t, which would turn -1 into a huge number. An
    // index outside the table reads as empty text instead of failing.
    if (!index || *index < 0 || !shared_strings_ ||
        static_cast<size_t>(*index) >= shared_strings_->size()) {
      return {CellKind::kText, ""};
    }
    return {CellKind::kText, (*shared_strings_)[static_cast<size_t>(*index)]};
  }
  if (type == "str") return {CellKind::kText, decode_escapes(text)};
  if (type == "b") return {CellKind::kBoolean, text};
  if (type == "e") return {CellKind::kError, text};
  if (type == "d") return {CellKind::kOther, text};
  if (text.empty()) return {};
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // Only text consumed to its end is a number: "12.5" is one, while "12abc" stops at the "a" and
  // comes back as kOther with its text unchanged.
  if (end != text.c_str() + text.size()) return {CellKind::kOther, text};
  return {CellKind::kNumber, text, number};
}

Worksheet::Row& Worksheet::ensure_row(int row) {
  auto it = rows_.find(row);
  if (it == rows_.end()) {
    // The new element goes before the next higher row, or at the end if there is none: with rows 2
    // and 9 present, row 5 lands before 9. This keeps the tree in the order of the index.
    const auto next = rows_.upper_bound(row);
    const std::string qname = qualified(sheet_data_, "row");
    auto node = next == rows_.end()
                    ? sheet_data_.append_child(qname.c_str())
                    : sheet_data_.insert_child_before(qname.c_str(), next->second.node);
    set_attr(node, "r", std::to_string(row));
    it = rows_.emplace(row, Row{node, {}}).first;
  }
  return it->second;
}

double Worksheet::row_height(int row) const {
  if (const Row* entry = find_row(row)) {
    const char* ht = entry->node.attribute("ht").value();
    char* end = nullptr;
    const double points = std::strtod(ht, &end);
    // A missing, malformed or non-positive height falls through to the sheet's default, and that
    // in turn to 15.
    if (*ht != '\0' && *end == '\0' && points > 0) return points;
  }
  const auto format = child_named(doc_->document_element(), "sheetFormatPr");
  const double fallback = format.attribute("defaultRowHeight").as_double(15);
  return fallback > 0 ? fallback : 15;
}

void Worksheet::set_row_height(int row, double points) {
  // Written as a negation so that NaN, which fails both comparisons, is refused too. The check
  // precedes ensure_row, so a refused height adds no row.
  if (row < 1 || row > kMaxRow || !(points > 0 && points <= 409)) {
    throw XlsxError("Высота строки " + std::to_string(row) + " не может быть задана");
  }
  pugi::xml_node node = ensure_row(row).node;
  set_attr(node, "ht", double_text(points));
  set_attr(node, "customHeight", "1");
  modified_ = true;
}

double Worksheet::column_width(int column) const {
  const auto root = doc_->document_element();
  for (auto cols = child_named(root, "cols"); cols; cols = next_named(cols, "cols")) {
    for (auto col = child_named(cols, "col"); col; col = next_named(col, "col")) {
      // Both ends belong to the range: min 2 and max 4 answer for columns B, C and D. An entry
      // without a width is passed over and the search goes on.
      if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int()) {
        if (const auto width = col.attribute("width")) return width.as_double();
      }
    }
  }
  const auto format = child_named(root, "sheetFormatPr");
  const double fallback = format.attribute("defaultColWidth").as_double(8.43);
  return fallback > 0 ? fallback : 8.43;
}

// Returns the cell as it stands or creates it at its column's place, in the tree and in the index.
// It makes no check of limits or merges; writable_cell does that before calling.
pugi::xml_node Worksheet::ensure_cell(int row, int column) {
  Row& entry = ensure_row(row);
  const auto next = lower_cell(entry.cells, column);
  if (next != entry.cells.end() && next->first == column) return next->second;
  const std::string qname = qualified(entry.node, "c");
  // With no cell to the right the new one goes last, yet still ahead of an extLst that closes the
  // row.
  auto c = next == entry.cells.end() ? insert_before_any(entry.node, qname, {"extLst"})
                                     : entry.node.insert_child_before(qname.c_str(), next->second);
  set_attr(c, "r", format_cell_ref({row, column}));
  // A new cell shows the style the row gave the empty place it fills.
  if (std::string_view(entry.node.attribute("customFormat").value()) == "1" ||
      std::string_view(entry.node.attribute("customFormat").value()) == "true") {
    if (auto s = entry.node.attribute("s")) set_attr(c, "s", s.value());
  }
  // Spans are a reader's hint; a stale one is worse than none.
  entry.node.remove_attribute("spans");
  // `next` is still valid because entry.cells has not changed since lower_cell, and inserting
  // there keeps the columns sorted.
  entry.cells.emplace(next, column, c);
  return c;
}

// The gate for every write of cell content. Both checks come before anything changes, so a refused
// write leaves tree, index and modified_ as they were.
pugi::xml_node Worksheet::writable_cell(int row, int column) {
  if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) {
    throw XlsxError("Ячейка " + std::to_string(row) + "," + std::to_string(column) +
                    " лежит за пределами листа");
  }
  if (is_covered(row, column)) {
    throw XlsxError("Ячейка " + format_cell_ref({row, column}) +
                    " входит в объединённую область и не может быть записана");
  }
  modified_ = true;
  return ensure_cell(row, column);
}

void Worksheet::unshare(pugi::xml_node cell) {
  const auto f = child_named(cell, "f");
  if (f && std::string_view(f.attribute("t").value()) == "shared") {
    expand_shared_group(f.attribute("si").value());
  }
}

// Gives each member its own formula text and removes the marks of the group. Takes `si` as a
// string of its own, not as the attribute's value, which is destroyed on the way.
void Worksheet::expand_shared_group(const std::string& si) {
  std::vector<std::pair<pugi::xml_node, std::string>> members;
  for (auto& [r, row] : rows_) {
    for (auto& [col, c] : row.cells) {
      const auto f = child_named(c, "f");
      if (f && std::string_view(f.attribute("t").value()) == "shared" &&
          si == f.attribute("si").value()) {
        members.emplace_back(f, formula_text(c, f));
      }
    }
  }
  for (auto& [f, text] : members) {
    set_element_text(f, text);
    f.remove_attribute("t");
    f.remove_attribute("si");
    f.remove_attribute("ref");
  }
  // Erased only now, since formula_text needs the entry to translate the members.
  shared_groups_.erase(si);
}

void Worksheet::expand_all_shared_groups() {
  // The ids are copied first: each expansion erases from shared_groups_, which would invalidate
  // the iterator of a loop over it and the key passed as `si`.
  std::vector<std::string> ids;
  for (const auto& [si, group] : shared_groups_) ids.push_back(si);
  for (const auto& si : ids) expand_shared_group(si);
}

// Empties a cell but leaves its element, place and style, so the cell stays in the index.
void Worksheet::remove_content(pugi::xml_node cell) {
  if (cell.first_child()) {  // most cells of a form are bare styled places
    // Has to come before the removal: if this cell is the master, the other members take their
    // text from the group while it is still known.
    unshare(cell);
    for (const char* local : {"f", "v", "is"}) {
      while (auto child = child_named(cell, local)) cell.remove_child(child);
    }
  }
  // The first attribute of each of these names, in one pass over the cell's few attributes.
  bool seen_t = false, seen_vm = false, seen_cm = false;
  for (auto a = cell.first_attribute(); a;) {
    // Taken before the removal, which destroys `a`.
    const auto next = a.next_attribute();
    const std::string_view name = a.name();
    bool* seen = name == "t"    ? &seen_t
                 : name == "vm" ? &seen_vm
                 : name == "cm" ? &seen_cm
                                : nullptr;
    if (seen && !*seen) {
      *seen = true;
      cell.remove_attribute(a);
    }
    a = next;
  }
}

// Stores the text inside the cell as an inline string, so the shared string table, held here as
// const, needs no new entry.
void Worksheet::set_text(int row, int column, std::string_view text) {
  auto c = writable_cell(row, column);
  remove_content(c);
  // Set after remove_content, which strips "t".
  set_attr(c, "t", "inlineStr");
  auto is = insert_before_any(c, qualified(c, "is"), {"extLst"});
  auto t = is.append_child(qualified(c, "t").c_str());
  if (needs_space_preserve(text)) t.append_attribute("xml:space").set_value("preserve");
  set_element_text(t, encode_escapes(text));
}

// Kept apart from the double overload so that large integers keep every digit: 9007199254740993
// would turn into 9007199254740992 as a double. Without a "t" the value reads back as a number.
void Worksheet::set_number(int row, int column, std::int64_t value) {
  auto c = writable_cell(row, column);
  remove_content(c);
  set_element_text(insert_before_any(c, qualified(c, "v"), {"extLst"}), std::to_string(value));
}

void Worksheet::set_number(int row, int column, double value) {
  // Infinity and NaN have no form as a cell number; they are refused before the cell is created or
  // emptied.
  if (!std::isfinite(value)) {
    throw XlsxError("Значение ячейки " + format_cell_ref({row, column}) +
                    " не является конечным числом");
  }
  auto c = writable_cell(row, column);
  remove_content(c);
  set_element_text(insert_before_any(c, qualified(c, "v"), {"extLst"}), double_text(value));
}

// Replaces the formula and drops the stored result, which belonged to the old one. An existing "f"
// element is reused and only its text replaced.
void Worksheet::set_formula(int row, int column, std::string_view formula) {
  auto c = writable_cell(row, column);
  // Frees the cell from its group first; otherwise a new text in the master would leave the other
  // members without the formula they derive from.
  unshare(c);
  for (const char* local : {"v", "is"}) {
    while (auto child = child_named(c, local)) c.remove_child(child);
  }
  c.remove_attribute("t");
  c.remove_attribute("vm");
  auto f = child_named(c, "f");
  if (!f) f = insert_before_any(c, qualified(c, "f"), {"v", "is", "extLst"});
  set_element_text(f, formula);
}

void Worksheet::clear(int row, int column) {
  auto c = cell_node(row, column);
  // A place without a cell is already empty: nothing is created, modified_ stays as it is, and no
  // error is raised even under a merge.
  if (!c) return;
  if (is_covered(row, column)) {
    throw XlsxError("Ячейка " + format_cell_ref({row, column}) +
                    " входит в объединённую область и не может быть очищена");
  }
  modified_ = true;
  remove_content(c);
}

// Although const, it updates attributes in the tree, which is reached through a pointer. The
// dimension is recomputed only where the sheet has one.
std::string Worksheet::serialize() const {
  auto root = doc_->document_element();
  if (auto dimension = child_named(root, "dimension")) {
    int min_row = 0, max_r = 0, min_col = 0, max_col = 0;
    for (const auto& [r, row] : rows_) {
      if (row.cells.empty()) continue;
      // Rows and columns start at 1, so 0 means none seen yet. Cells in columns 3 to 5 of row 2
      // and 1 to 4 of row 7 give A2:E7; a sheet without cells gives A1.
      if (!min_row) min_row = r;
      max_r = r;
      const int first = row.cells.front().first, last = row.cells.back().first;
      min_col = min_col ? std::min(min_col, first) : first;
      max_col = std::max(max_col, last);
    }
    const CellRange used =
        min_row ? CellRange{{min_row, min_col}, {max_r, max_col}} : CellRange{{1, 1}, {1, 1}};
    set_attr(dimension, "ref", format_range(used));
  }
  // Counted from the elements and not from merges_, which lacks refs that did not parse.
  // copy_pattern_rows appends elements without touching the count, so it is put right here.
  if (auto merge_cells = child_named(root, "mergeCells"); merge_cells.attribute("count")) {
    int n = 0;
    for (auto m = child_named(merge_cells, "mergeCell"); m; m = next_named(m, "mergeCell")) ++n;
    set_attr(merge_cells, "count", std::to_string(n));
  }
  return serialize_part(*doc_);
}

}  // namespace avans::xlsx
