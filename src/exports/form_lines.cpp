#include "exports/form_lines.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/calendar_date.h"
#include "exports/date_parts.h"
#include "exports/name_cases.h"
#include "exports/person_names.h"
#include "exports/value_text.h"

namespace avans::exports {
namespace {

constexpr const char kDefaultKind[] = "Кассовый чек";

// The form's text is Arial of 8 points: a character takes some 4.4 pixels on average (LibreOffice
// fits about 28 into the 9 columns of column 4), a line 9.5 points. Counted a little wider, so
// that the last line never runs under the border.
constexpr double kPixelsPerCharacter = 4.8;
constexpr double kPointsPerLine = 9.5;
constexpr double kRowPadding = 6;          // room above and below the lines
constexpr double kCellPaddingPixels = 14;  // the indent and the borders

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t length_of(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += !is_continuation(c);
  return n;
}

// Text, trimmed; empty for null, a missing field or anything but text and numbers.
std::string text_field(const Json& record, const char* key) {
  if (!record.is_object()) return "";
  const auto it = record.find(key);
  if (it == record.end() || (!it->is_string() && !it->is_number())) return "";
  std::string text = value_text(*it);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A date the program stores (ГГГГ-ММ-ДД) as the form prints dates; any other text as it is.
std::string printed_date(const std::string& stored) {
  if (stored.size() == 10 && stored[4] == '-' && stored[7] == '-' && read_calendar_date(stored)) {
    return stored.substr(8, 2) + "." + stored.substr(5, 2) + "." + stored.substr(0, 4);
  }
  return stored;
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += between;
    out += part;
  }
  return out;
}

// The pixels a run of columns is wide, as a spreadsheet draws a column of that many characters.
double pixels_of(const xlsx::Worksheet& sheet, int first, int last) {
  double pixels = 0;
  for (int column = first; column <= last; ++column) {
    pixels += std::floor(sheet.column_width(column) * 7 + 5);
  }
  return pixels;
}

}  // namespace

Json form_date(const Json& stored) {
  return stored.is_string() ? Json(printed_date(stored.get<std::string>())) : stored;
}

Json receipt_document_text(const Json& receipt) {
  std::string kind = text_field(receipt, "document_kind");
  if (kind.empty()) kind = kDefaultKind;
  std::string line = kind;
  if (const std::string number = text_field(receipt, "receipt_number"); !number.empty()) {
    line += " № " + number;
  }
  if (const std::string date = text_field(receipt, "receipt_date"); !date.empty()) {
    line += " от " + printed_date(date);
  }
  if (const std::string supplier = text_field(receipt, "supplier_name"); !supplier.empty()) {
    line += ", " + supplier;
  }
  const Json items = receipt.value("items", Json::array());
  if (items.is_array() && !items.empty()) {
    const Json expense = receipt_item_text(receipt);
    if (expense.is_string() && !expense.get<std::string>().empty()) {
      line += "\n" + expense.get<std::string>();
    }
  }
  return line;
}

std::vector<Placeholder> name_and_card_placeholders(const Json& employee, const Json& company) {
  const auto field = [](const Json& record, const char* key) -> Json {
    if (!record.is_object()) return "";
    const auto it = record.find(key);
    return it == record.end() ? Json("") : *it;
  };
  const auto details = [&]() -> std::string {
    std::vector<std::string> parts;
    if (const std::string inn = text_field(company, "inn"); !inn.empty())
      parts.push_back("ИНН " + inn);
    if (const std::string kpp = text_field(company, "kpp"); !kpp.empty())
      parts.push_back("КПП " + kpp);
    parts.push_back(text_field(company, "address"));
    return joined(parts, ", ");
  };
  std::string subdivision = text_field(employee, "department");
  if (subdivision.empty()) subdivision = text_field(company, "subdivision");
  return {
      {"{{DIRECTOR_SHORT_NAME}}", short_person_name(field(company, "director_name"))},
      {"{{CHIEF_ACCOUNTANT_SHORT_NAME}}", short_person_name(field(company, "chief_accountant"))},
      {"{{ACCOUNTANT_SHORT_NAME}}", short_person_name(field(company, "accountant"))},
      {"{{EMPLOYEE_NAME_GENITIVE}}",
       name_in_case(field(employee, "full_name"), NameCase::kGenitive)},
      {"{{COMPANY_KPP}}", field(company, "kpp")},
      {"{{COMPANY_ADDRESS}}", field(company, "address")},
      {"{{COMPANY_SUBDIVISION}}", field(company, "subdivision")},
      {"{{COMPANY_DETAILS}}", details()},
      {"{{SUBDIVISION}}", subdivision},
  };
}

int wrapped_lines(const std::string& text, int characters) {
  characters = std::max(characters, 1);
  int lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view paragraph(text.data() + start, end - start);
    // Greedy filling, as a spreadsheet wraps: a word that does not fit starts a new line, and a
    // word longer than a line is broken wherever the line ends.
    int lines_here = 1;
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < paragraph.size()) {
      const std::size_t space = paragraph.find(' ', i);
      const std::size_t word_end = space == std::string_view::npos ? paragraph.size() : space;
      std::size_t word = length_of(paragraph.substr(i, word_end - i));
      const std::size_t needed = used == 0 ? word : used + 1 + word;
      if (needed <= static_cast<std::size_t>(characters)) {
        used = needed;
      } else {
        if (used > 0) ++lines_here;
        while (word > static_cast<std::size_t>(characters)) {
          ++lines_here;
          word -= characters;
        }
        used = word;
      }
      i = word_end + 1;
    }
    lines += lines_here;
    start = end + 1;
  }
  return std::max(lines, 1);
}

void fit_row_to_text(xlsx::Worksheet& sheet, int row, int column, const std::string& text) {
  int last = column;
  for (const auto& range : sheet.merged_ranges()) {
    if (range.first.row == row && range.first.column == column) {
      last = range.last.column;
      break;
    }
  }
  const double usable = pixels_of(sheet, column, last) - kCellPaddingPixels;
  const int characters = std::max(1, static_cast<int>(usable / kPixelsPerCharacter));
  const double needed = wrapped_lines(text, characters) * kPointsPerLine + kRowPadding;
  if (needed > sheet.row_height(row)) sheet.set_row_height(row, std::min(needed, 409.0));
}

}  // namespace avans::exports
