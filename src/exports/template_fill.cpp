#include "exports/template_fill.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "exports/amount_value.h"
#include "exports/bookkeeping_entry.h"
#include "exports/form_lines.h"
#include "exports/money_text.h"
#include "exports/value_text.h"

namespace avans::exports {
namespace {

using xlsx::CellKind;
using xlsx::Worksheet;

constexpr size_t kItemTextLimit = 50;

bool is_utf8_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t code_points(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += !is_utf8_continuation(c);
  return n;
}

std::string first_code_points(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if (!is_utf8_continuation(static_cast<unsigned char>(text[i])) && seen++ == count) break;
  }
  return std::string(text.substr(0, i));
}

// Lower case for the letters a label can hold: Basic Latin and Cyrillic.
std::string lower_case(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
      unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      if (code >= 0x0410 && code <= 0x042F)
        code += 0x20;  // А-Я
      else if (code >= 0x0400 && code <= 0x040F)
        code += 0x50;  // Ѐ-Џ, Ё among them
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

std::string doubled_quotes(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out;
}

// The text a placeholder becomes inside longer text.
std::string text_of(const Placeholder& p) {
  if (p.money && p.value.is_null()) return "";
  return p.money ? russian_money_text(p.value.get<double>()) : value_text(p.value);
}

// Replaces the placeholder in formula text. Inside a string literal the value's text goes in
// with its quotes doubled; outside one a number goes in as written and anything else as a
// string literal.
void replace_in_formula(std::string& formula, const Placeholder& p) {
  const std::string& placeholder = p.name;
  const std::string in_literal = doubled_quotes(text_of(p));
  const std::string outside = p.value.is_number() ? value_text(p.value) : "\"" + in_literal + "\"";
  std::string out;
  bool literal = false;
  for (size_t i = 0; i < formula.size();) {
    if (formula.compare(i, placeholder.size(), placeholder) == 0) {
      out += literal ? in_literal : outside;
      i += placeholder.size();
      continue;
    }
    if (formula[i] == '"') literal = !literal;  // a doubled quote toggles twice
    out += formula[i++];
  }
  formula = std::move(out);
}

bool covered(const Worksheet& sheet, int row, int column) { return sheet.is_covered(row, column); }

// Writes a value from the records as the cell's content: text as text, numbers as numbers,
// null as an emptied cell.
void write_value(Worksheet& sheet, int row, int column, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      sheet.clear(row, column);
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      sheet.set_number(row, column, value.get<std::int64_t>());
      break;
    case Json::value_t::number_float:
      sheet.set_number(row, column, value.get<double>());
      break;
    default:
      sheet.set_text(row, column, value_text(value));
      break;
  }
}

void clear_receipt_rows(Worksheet& sheet, int receipts) {
  for (int row = kReceiptStartRow; row <= kReceiptStartRow + receipts + 4; ++row) {
    for (int column = 1; column <= kClearLastColumn; ++column) {
      if (covered(sheet, row, column)) continue;
      try {
        sheet.clear(row, column);
      } catch (const std::exception&) {
        // One cell that cannot be emptied must not stop the export; the next is done.
      }
    }
  }
}

// The receipt's debit account when it is set (non-empty text), else null.
Json debit_account(const Json& receipt) {
  const Json account = receipt.value("debit_account", Json());
  return account.is_string() && !account.get<std::string>().empty() ? account : Json();
}

void write_receipt_rows(Worksheet& sheet, const Json& receipts, std::ostream& diagnostics) {
  int i = 0;
  for (const auto& receipt : receipts) {
    ++i;
    const int row = kReceiptStartRow - 1 + i;
    const std::string what = "сумма чека " + std::to_string(i);
    const double total = amount_value(receipt.value("total_amount", Json(0)), what);
    const Json line = receipt_document_text(receipt);
    // Column 5 the sum reported, column 7 the sum accepted for the books.
    const std::pair<int, Json> cells[] = {
        {1, i},
        {6, form_date(receipt.value("receipt_date", Json("")))},
        {11, receipt.value("receipt_number", Json(""))},
        {kDocumentColumn, line},
        {25, total},
        {37, accepted_amount(receipt, what)},
        {kDebitAccountColumn, debit_account(receipt)},
    };
    for (const auto& [column, value] : cells) {
      if (column == kDebitAccountColumn && value.is_null()) continue;  // not set: left cleared
      if (covered(sheet, row, column)) continue;
      try {
        write_value(sheet, row, column, value);
      } catch (const std::exception& e) {
        diagnostics << "Ошибка записи в ячейку " << row << "," << column << ": " << e.what()
                    << "\n";
      }
    }
    // The document's line wraps in its cell: the row grows to show it whole.
    if (line.is_string() && !covered(sheet, row, kDocumentColumn)) {
      try {
        fit_row_to_text(sheet, row, kDocumentColumn, line.get<std::string>());
      } catch (const std::exception&) {
        // A row left at its height still holds the text; the export goes on.
      }
    }
  }
}

// Each of these cells is best effort: a failure is passed over and the next cell is done.
void write_if_uncovered(Worksheet& sheet, int row, int column, const Json& value) {
  if (covered(sheet, row, column)) return;
  try {
    write_value(sheet, row, column, value);
  } catch (const std::exception&) {
  }
}

void write_fixed_cells(Worksheet& sheet, const FillValues& values) {
  if (!values.date.day.empty()) write_if_uncovered(sheet, 16, 39, values.date.day);
  if (!values.date.month.empty()) write_if_uncovered(sheet, 16, 42, values.date.month);
  if (!values.date.year_short.empty()) write_if_uncovered(sheet, 16, 52, values.date.year_short);
  write_if_uncovered(sheet, 11, 36, values.approved_rubles);
  write_if_uncovered(sheet, 11, 50, values.approved_kopecks);
}

// The cell's content as text, as the label search reads it.
std::string content_text(const Worksheet& sheet, int row, int column) {
  const auto v = sheet.value(row, column);
  switch (v.kind) {
    case CellKind::kEmpty:
      return "";
    case CellKind::kFormula:
      return "=" + v.text;
    case CellKind::kNumber:
      return python_float_repr(v.number);
    default:
      return v.text;
  }
}

void write_tear_off(Worksheet& sheet, const DateParts& date, int shift) {
  try {
    const int last = std::min(kTearOffLastRow + shift, sheet.max_row());
    for (int row = kTearOffFirstRow + shift; row <= last; ++row) {
      if (covered(sheet, row, 1)) continue;  // a covered cell has no content of its own
      const std::string text = content_text(sheet, row, 1);
      if (text.empty() || lower_case(text).find("расписк") == std::string::npos) continue;
      if (!date.day.empty() && !covered(sheet, row, 38)) sheet.set_text(row, 38, date.day);
      if (!date.month.empty() && !covered(sheet, row, 41)) sheet.set_text(row, 41, date.month);
      if (!date.year_short.empty() && !covered(sheet, row, 51)) {
        sheet.set_text(row, 51, date.year_short);
      }
      return;
    }
  } catch (const std::exception&) {
    // The tear-off date is a convenience: a failure ends this step and keeps what was written.
  }
}

}  // namespace

Json receipt_item_text(const Json& receipt) {
  const Json items = receipt.value("items", Json::array());
  if (!items.is_array() || items.empty()) {
    return receipt.contains("supplier_name") ? receipt["supplier_name"] : Json("Товары/услуги");
  }
  std::string text;
  bool first = true;
  for (const auto& item : items) {
    const Json name = item.is_object() ? item.value("name", Json("")) : Json("");
    if (!name.is_string()) {
      throw std::runtime_error("Название позиции чека не является текстом: " + to_json_line(name));
    }
    if (!first) text += ", ";
    text += name.get<std::string>();
    first = false;
  }
  if (code_points(text) > kItemTextLimit)
    text = first_code_points(text, kItemTextLimit - 3) + "...";
  return text;
}

namespace {

// The n of "<prefix><n>}}" at each place of `text`, the largest (0 for none).
int largest_line(const std::string& text, std::string_view prefix) {
  int largest = 0;
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    size_t i = at + prefix.size();
    int n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n <= kMaxEntryLines) {
      n = n * 10 + (text[i++] - '0');
    }
    if (n > 0 && n <= kMaxEntryLines && text.compare(i, 2, "}}") == 0) {
      largest = std::max(largest, n);
    }
  }
  return largest;
}

}  // namespace

int entry_block_lines(const Worksheet& sheet) {
  int lines = 0;
  for (const auto [row, column] : sheet.content_cell_refs()) {
    const auto v = sheet.value(row, column);
    if (v.kind != CellKind::kText && v.kind != CellKind::kFormula) continue;
    if (v.text.find("{{ENTRY_") == std::string::npos || sheet.is_covered(row, column)) continue;
    lines = std::max(
        {lines, largest_line(v.text, kEntryDebitPrefix), largest_line(v.text, kEntrySumPrefix)});
  }
  return lines;
}

void replace_placeholders(Worksheet& sheet, const std::vector<Placeholder>& placeholders) {
  // Every other place of the used range is empty: only the cells with content need a look.
  for (const auto [row, column] : sheet.content_cell_refs()) {
    const auto v = sheet.value(row, column);
    if ((v.kind != CellKind::kText && v.kind != CellKind::kFormula) || v.text.empty()) continue;
    if (v.text.find("{{") == std::string::npos) continue;  // no placeholder can be in it
    if (sheet.is_covered(row, column)) continue;
    std::string text = v.text;
    const Placeholder* number = nullptr;
    for (const Placeholder& p : placeholders) {
      if (text.find(p.name) == std::string::npos) continue;
      if (v.kind == CellKind::kFormula) {
        replace_in_formula(text, p);
      } else if (p.money && text == p.name) {
        number = &p;  // the cell is this amount alone: no later placeholder can be in it
        break;
      } else {
        replace_all(text, p.name, text_of(p));
      }
    }
    if (number != nullptr) {
      if (number->value.is_null()) {
        sheet.clear(row, column);
      } else {
        sheet.set_number(row, column, number->value.get<double>());
      }
      continue;
    }
    if (text == v.text) continue;
    if (v.kind == CellKind::kFormula) {
      sheet.set_formula(row, column, text);
    } else {
      sheet.set_text(row, column, text);
    }
  }
}

int make_room_for_receipts(xlsx::Workbook& workbook, int receipts) {
  auto table = workbook.defined_range(kReceiptRowsName);
  auto& sheet = workbook.active_sheet();
  if (!table || table->sheet != sheet.name() || table->range.first.row > kReceiptStartRow ||
      table->range.last.row < kReceiptStartRow) {
    return 0;
  }
  const int needed_last = kReceiptStartRow + receipts + 4;
  const int missing = needed_last - table->range.last.row;
  if (missing <= 0) return 0;
  const int at_row = table->range.last.row + 1;
  workbook.insert_rows(at_row, missing);
  table->range.last.row += missing;
  workbook.set_defined_range(kReceiptRowsName, *table);
  return missing;
}

void fill_template(xlsx::Workbook& workbook, const FillValues& values, const Json& receipts,
                   std::ostream& diagnostics) {
  const int n = static_cast<int>(receipts.size());
  const int shift = make_room_for_receipts(workbook, n);
  auto& sheet = workbook.active_sheet();
  replace_placeholders(sheet, values.placeholders);
  clear_receipt_rows(sheet, n);
  write_receipt_rows(sheet, receipts, diagnostics);
  write_fixed_cells(sheet, values);
  write_tear_off(sheet, values.date, shift);
}

}  // namespace avans::exports
