#include "exports/reverse_sheet_part.h"

#include <xlsxwriter.h>

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "common/utf8.h"

namespace avans::exports {
namespace {

namespace text = reverse_sheet_text;

// libxlsxwriter's limits: the sheet's last row (0-based) and the characters of one text.
constexpr int kLastRow = 1048575;
constexpr std::size_t kMostCharacters = 32767;

// Room left before the rows for the part's head, which names the last row and so is written
// last: the head is some 420 bytes.
constexpr std::size_t kHeadRoom = 512;

constexpr std::string_view kHeadStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1:I";
constexpr std::string_view kHeadEnd =
    "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"9\" width=\"18\" "
    "customWidth=\"1\"/></cols><sheetData>";
constexpr std::string_view kTail =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";

[[noreturn]] void refuse(const char* doing, lxw_error error) {
  throw std::runtime_error(std::string("Ошибка построения листа (") + doing +
                           "): " + lxw_strerror(error));
}

// A character that is UTF-8 but that a workbook cannot hold: a NUL would end libxlsxwriter's
// text, and XML has no place for U+FFFE or U+FFFF.
bool unholdable(std::string_view sequence) {
  return sequence == std::string_view("\0", 1) || sequence == "\xEF\xBF\xBE" ||
         sequence == "\xEF\xBF\xBF";
}

void append_int(std::string& out, int value) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// "A7": the column letter (A..I) and the 1-based row.
void append_ref(std::string& out, int column, int row) {
  out += static_cast<char>('A' + column);
  append_int(out, row + 1);
}

// The text escaped as libxlsxwriter escapes it: &, < and > as entities, every control
// character but tab and line feed as _xHHHH_.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // the start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool entity = c == '&' || c == '<' || c == '>';
    const bool control = c < ' ' && c != '\t' && c != '\n';
    if (!entity && !control) continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += "_x00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '_';
    }
  }
  out.append(text.data() + plain, text.size() - plain);
}

// A blank that XML would drop unless told to keep it; libxlsxwriter looks at the escaped text,
// where only these are left.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool holdable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != 0 && c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0 || unholdable(text.substr(i, length))) return false;
    i += length;
  }
  return true;
}

std::string holdable_text(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    const std::string_view sequence = text.substr(i, length);
    if (length == 0 || unholdable(sequence)) {
      out += kReplacement;
      i += length == 0 ? 1 : length;
    } else {
      out += sequence;
      i += length;
    }
  }
  return out;
}

ReverseSheetPart::ReverseSheetPart() {
  out_.reserve(kHeadRoom + 4096);
  out_.assign(kHeadRoom, ' ');
  text_cell(0, text::kTitle, kTitleStyle);
  end_row();
  row_ = 2;
  for (int column = 0; column <= text::kLastColumn; ++column) {
    text_cell(column, text::kHeaders[column], kHeaderStyle);
  }
  end_row();
  row_ = 3;
}

void ReverseSheetPart::check_row(const char* doing) const {
  if (row_ > kLastRow) refuse(doing, LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
}

void ReverseSheetPart::start_row() {
  if (row_open_) return;
  out_ += "<row r=\"";
  append_int(out_, row_ + 1);
  out_ += "\">";
  row_open_ = true;
}

void ReverseSheetPart::end_row() {
  if (row_open_) out_ += "</row>";
  row_open_ = false;
}

void ReverseSheetPart::text_cell(int column, const std::string& text, int style) {
  if (text.empty()) return;  // libxlsxwriter leaves an unformatted empty text out
  check_row("текст");
  std::string replaced;
  const std::string* shown = &text;
  if (!holdable(text)) {
    replaced = holdable_text(text);
    shown = &replaced;
  }
  if (characters(*shown) > kMostCharacters) refuse("текст", LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED);
  start_row();
  out_ += "<c r=\"";
  append_ref(out_, column, row_);
  if (style != 0) {
    out_ += "\" s=\"";
    append_int(out_, style);
  }
  out_ += "\" t=\"inlineStr\"><is><t";
  const std::size_t mark = out_.size();
  out_ += '>';
  append_escaped(out_, *shown);
  if (blank(out_[mark + 1]) || blank(out_.back())) {
    out_.insert(mark, " xml:space=\"preserve\"");
  }
  out_ += "</t></is></c>";
}

void ReverseSheetPart::number_cell(int column, double value) {
  check_row("число");
  start_row();
  out_ += "<c r=\"";
  append_ref(out_, column, row_);
  out_ += "\"><v>";
  // "%.16G": to_chars is printf's %.16g by definition, and the exponent then takes a capital.
  char digits[40];
  char* const end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16).ptr;
  for (char* c = digits; c != end; ++c) {
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  out_.append(digits, end);
  out_ += "</v></c>";
}

void ReverseSheetPart::line(const ReverseSheetLine& line) {
  // The first cell written is the one that meets a full sheet.
  const bool number_first =
      line.position || (line.date.empty() && line.number.empty() && line.name.empty());
  check_row(number_first ? "число" : "текст");
  if (line.position) number_cell(0, *line.position);
  text_cell(1, line.date);
  text_cell(2, line.number);
  text_cell(3, line.name);
  number_cell(4, line.amount);
  number_cell(6, line.amount);
  text_cell(8, line.debit_account);
  end_row();
  ++row_;
}

std::string_view ReverseSheetPart::finish(double total) {
  const int total_row = row_;
  text_cell(3, text::kTotal, kBoldStyle);
  number_cell(4, total);
  number_cell(6, total);
  end_row();
  row_ = total_row + 2;
  check_row("объединение");
  text_cell(0, text::kPerson);
  end_row();
  row_ = total_row + 3;
  check_row("объединение");
  text_cell(0, text::kSignature);
  text_cell(4, text::kSignatureName);
  end_row();

  out_ += "</sheetData><mergeCells count=\"4\"><mergeCell ref=\"A1:I1\"/><mergeCell ref=\"";
  append_ref(out_, 0, total_row + 2);
  out_ += ':';
  append_ref(out_, 3, total_row + 2);
  out_ += "\"/><mergeCell ref=\"";
  append_ref(out_, 0, total_row + 3);
  out_ += ':';
  append_ref(out_, 3, total_row + 3);
  out_ += "\"/><mergeCell ref=\"";
  append_ref(out_, 4, total_row + 3);
  out_ += ':';
  append_ref(out_, text::kLastColumn, total_row + 3);
  out_ += "\"/></mergeCells>";
  out_ += kTail;

  std::string head(kHeadStart);
  append_int(head, total_row + 4);
  head += kHeadEnd;
  const std::size_t at = kHeadRoom - head.size();
  out_.replace(at, head.size(), head);
  return std::string_view(out_).substr(at);
}

}  // namespace avans::exports
