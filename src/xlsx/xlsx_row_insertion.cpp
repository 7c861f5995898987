// Worksheet::insert_rows and its steps: moving the rows below the insertion point, moving every
// reference of the sheet that points at them, and building the new rows after their pattern.
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_formula_refs.h"
#include "xlsx/xlsx_sheet.h"
#include "xlsx/xlsx_xml.h"

namespace avans::xlsx {
namespace {

// "A1 B3:C5": each cell or range of the list, corners at or below `at_row` moved down.
std::string shift_range_list(std::string_view list, int at_row, int count) {
  std::string out;
  size_t i = 0;
  while (i <= list.size()) {
    const size_t space = std::min(list.find(' ', i), list.size());
    const std::string_view item = list.substr(i, space - i);
    if (i > 0) out += ' ';
    const auto range = parse_range(item);
    if (!range) {
      out.append(item);
    } else {
      CellRange moved = *range;
      if (moved.first.row >= at_row) moved.first.row += count;
      if (moved.last.row >= at_row) moved.last.row += count;
      out += format_cell_ref(moved.first);
      if (item.find(':') != std::string_view::npos) out += ":" + format_cell_ref(moved.last);
    }
    i = space + 1;
  }
  return out;
}

using Cells = std::vector<std::pair<int, pugi::xml_node>>;

// A row whose children are its indexed cells and nothing else, each with only its place ("r",
// first) and its style.
bool is_plain_row(const pugi::xml_node& node, const Cells& cells) {
  auto child = node.first_child();
  for (const auto& cell : cells) {
    if (child != cell.second || child.first_child()) return false;
    auto a = child.first_attribute();
    if (!a || std::string_view(a.name()) != "r") return false;
    a = a.next_attribute();
    if (a && (std::string_view(a.name()) != "s" || a.next_attribute())) return false;
    child = child.next_sibling();
  }
  return !child;
}

}  // namespace

void Worksheet::insert_rows(int at_row, int count) {
  if (count <= 0) return;
  if (at_row < 1 || max_row() + count > kMaxRow) {
    throw XlsxError("Нельзя вставить " + std::to_string(count) + " строк в лист «" + name_ + "»");
  }
  expand_all_shared_groups();
  shift_rows_below(at_row, count);
  shift_sheet_refs(at_row, count);
  copy_pattern_rows(at_row - 1, at_row, count);
  index_merge_rows();
  modified_ = true;
}

void Worksheet::shift_rows_below(int at_row, int count) {
  found_row_ = nullptr;  // the moved rows' entries are new ones
  std::map<int, Row> moved;
  for (auto it = rows_.lower_bound(at_row); it != rows_.end(); it = rows_.erase(it)) {
    const int new_row = it->first + count;
    set_attr(it->second.node, "r", std::to_string(new_row));
    for (auto& [column, c] : it->second.cells) {
      set_attr(c, "r", format_cell_ref({new_row, column}));
    }
    moved.emplace_hint(moved.end(), new_row, std::move(it->second));
  }
  rows_.merge(moved);  // every moved row lies below every row that stayed
}

void Worksheet::shift_sheet_refs(int at_row, int count) {
  // The merged ranges as their moved text will read: a range pushed past the last row no longer
  // reads as one.
  for (auto& m : merges_) {
    if (m.first.row >= at_row) m.first.row += count;
    if (m.last.row >= at_row) m.last.row += count;
  }
  std::erase_if(merges_, [](const CellRange& m) { return m.last.row > kMaxRow; });
  const auto shift_formula = [&](pugi::xml_node node) {
    const std::string text = element_text(node);
    if (!text.empty()) set_element_text(node, shift_formula_rows(text, name_, true, at_row, count));
  };
  for (auto& [r, row] : rows_) {
    for (auto& [column, c] : row.cells) {
      if (auto f = child_named(c, "f")) {
        shift_formula(f);
        if (auto ref = f.attribute("ref")) {
          ref.set_value(shift_range_list(ref.value(), at_row, count).c_str());
        }
      }
    }
  }
  // Everything outside the cells that names cells of this sheet: merges, conditional formats,
  // validations, hyperlinks, selections and panes, filters, ignored errors and their formulas.
  struct Walker : pugi::xml_tree_walker {
    std::function<void(pugi::xml_node)> visit;
    bool for_each(pugi::xml_node& node) override {
      visit(node);
      return true;
    }
  } walker;
  walker.visit = [&](pugi::xml_node node) {
    if (node.type() != pugi::node_element) return;
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
      const auto name = local_name(a);
      if (name == "sqref" || name == "ref" || name == "activeCell" || name == "topLeftCell") {
        a.set_value(shift_range_list(a.value(), at_row, count).c_str());
      }
    }
    const auto name = local_name(node);
    if (name == "formula" || name == "formula1" || name == "formula2" || name == "f") {
      shift_formula(node);
    } else if (name == "sqref") {
      set_element_text(node, shift_range_list(element_text(node), at_row, count));
    } else if (name == "brk" && local_name(node.parent()) == "rowBreaks") {
      // A break with id N falls after row N.
      if (auto id = parse_int(node.attribute("id").value()); id && *id >= at_row) {
        set_attr(node, "id", std::to_string(*id + count));
      }
    }
  };
  for (auto child = doc_->document_element().first_child(); child; child = child.next_sibling()) {
    if (child == sheet_data_) continue;
    walker.visit(child);
    child.traverse(walker);
  }
}

pugi::xml_node Worksheet::new_pattern_row(const Row& pattern) {
  auto row = sheet_data_.insert_child_after(pattern.node.name(), pattern.node);
  for (auto a = pattern.node.first_attribute(); a; a = a.next_attribute()) {
    if (std::string_view(a.name()) == "r" || std::string_view(a.name()) == "spans") continue;
    row.append_attribute(a.name()).set_value(a.value());
  }
  row.append_attribute("r");
  for (const auto& [column, source] : pattern.cells) {
    auto c = row.append_child(source.name());
    c.append_attribute("r");
    if (auto s = source.attribute("s")) c.append_attribute("s").set_value(s.value());
  }
  return row;
}

void Worksheet::copy_pattern_rows(int pattern_row, int at_row, int count) {
  const auto pattern = rows_.find(pattern_row);
  if (pattern == rows_.end()) return;
  // A new row takes the pattern's row attributes and each cell's place and style. A pattern
  // that holds no more than that is copied as it is, its names and values shared with the
  // copies; any other is first built anew without the rest.
  const bool plain = is_plain_row(pattern->second.node, pattern->second.cells);
  const pugi::xml_node source = plain ? pattern->second.node : new_pattern_row(pattern->second);
  pugi::xml_node after = plain ? pattern->second.node : source;
  const auto below = rows_.lower_bound(at_row);  // the first of the rows moved down
  for (int k = 0; k < count; ++k) {
    const int row_number = at_row + k;
    auto row = !plain && k == 0 ? source : sheet_data_.insert_copy_after(source, after);
    if (plain) {
      // As a built row has them: no spans, the number last.
      row.remove_attribute("spans");
      row.remove_attribute("r");
      row.append_attribute("r");
    }
    char number[kCellRefChars];
    *std::to_chars(number, number + sizeof number - 1, row_number).ptr = '\0';
    row.attribute("r").set_value(number);
    Row entry{row, {}};
    entry.cells.reserve(pattern->second.cells.size());
    auto c = row.first_child();
    for (const auto& cell : pattern->second.cells) {
      char ref[kCellRefChars];
      format_cell_ref({row_number, cell.first}, ref);
      c.first_attribute().set_value(ref);
      entry.cells.emplace_back(cell.first, c);
      c = c.next_sibling();
    }
    rows_.emplace_hint(below, row_number, std::move(entry));
    after = row;
  }
  auto merge_cells = child_named(doc_->document_element(), "mergeCells");
  if (!merge_cells) return;
  std::vector<CellRange> row_merges;
  for (const auto& m : merges_) {
    if (m.first.row == pattern_row && m.last.row == pattern_row) row_merges.push_back(m);
  }
  const std::string qname = qualified(merge_cells, "mergeCell");
  for (int k = 0; k < count; ++k) {
    for (auto m : row_merges) {
      m.first.row = m.last.row = at_row + k;
      char ref[2 * kCellRefChars];
      size_t n = format_cell_ref(m.first, ref);
      if (!(m.first == m.last)) {
        ref[n++] = ':';
        format_cell_ref(m.last, ref + n);
      }
      merge_cells.append_child(qname.c_str()).append_attribute("ref").set_value(ref);
      merges_.push_back(m);
    }
  }
}

}  // namespace avans::xlsx
