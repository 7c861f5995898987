#include "form_sheet.h"

#include <stdexcept>

namespace avans {
namespace {

constexpr const char* kFont = "Arial";
constexpr double kTextSize = 8;
constexpr double kSmallSize = 6;
// Money with its digits grouped by threes. The comma is the format's group mark, which the
// reader's locale shows as its own: "5 311,00" in Russian. A literal space ("# ##0.00") would
// group only the last three digits and print a million as "1234 567,89".
constexpr const char* kMoneyFormat = "#,##0.00";

void set_look(lxw_format* f, Look look) {
  format_set_font_name(f, kFont);
  format_set_font_size(f, kTextSize);
  format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
  switch (look) {
    case Look::kLabel:
      break;
    case Look::kLabelRight:
      format_set_align(f, LXW_ALIGN_RIGHT);
      break;
    case Look::kLabelCenter:
      format_set_align(f, LXW_ALIGN_CENTER);
      break;
    case Look::kBold:
      format_set_bold(f);
      break;
    case Look::kHeading:
      format_set_bold(f);
      format_set_align(f, LXW_ALIGN_CENTER);
      break;
    case Look::kTitle:
      format_set_bold(f);
      format_set_font_size(f, 11);
      break;
    case Look::kNote:
      format_set_font_size(f, kSmallSize);
      format_set_align(f, LXW_ALIGN_RIGHT);
      break;
    case Look::kCaption:
      format_set_font_size(f, kSmallSize);
      format_set_align(f, LXW_ALIGN_CENTER);
      format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
      break;
    // A value longer than its line shrinks to fit instead of being cut off.
    case Look::kLine:
      format_set_align(f, LXW_ALIGN_CENTER);
      format_set_bottom(f, LXW_BORDER_THIN);
      format_set_shrink(f);
      break;
    case Look::kLineLeft:
      format_set_bottom(f, LXW_BORDER_THIN);
      format_set_shrink(f);
      break;
    case Look::kLineRubles:
    case Look::kLineKopecks:
      format_set_align(f, LXW_ALIGN_CENTER);
      format_set_bottom(f, LXW_BORDER_THIN);
      format_set_shrink(f);
      format_set_num_format(f, look == Look::kLineRubles ? "#,##0" : "00");
      break;
    case Look::kBox:
    case Look::kBoxBold:
    case Look::kBoxAmount:
      format_set_align(f, LXW_ALIGN_CENTER);
      format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
      format_set_text_wrap(f);
      format_set_border(f, LXW_BORDER_THIN);
      if (look == Look::kBoxBold) format_set_bold(f);
      if (look == Look::kBoxAmount) format_set_num_format(f, kMoneyFormat);
      break;
    case Look::kBoxLeft:
      format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
      format_set_indent(f, 1);  // text clear of the left border
      format_set_text_wrap(f);
      format_set_border(f, LXW_BORDER_THIN);
      break;
    case Look::kCutLine:
      format_set_font_size(f, kSmallSize);
      format_set_align(f, LXW_ALIGN_CENTER);
      format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
      format_set_bottom(f, LXW_BORDER_DASHED);
      break;
  }
}

}  // namespace

void check_lxw(lxw_error error, const char* what) {
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
  }
}

FormSheet::FormSheet(lxw_workbook* workbook, lxw_worksheet* sheet)
    : workbook_(workbook), sheet_(sheet) {}

lxw_format* FormSheet::format(Look look) {
  auto it = formats_.find(look);
  if (it != formats_.end()) return it->second;
  lxw_format* f = workbook_add_format(workbook_);
  if (f == nullptr) throw std::runtime_error("cannot add a cell format");
  set_look(f, look);
  formats_.emplace(look, f);
  return f;
}

void FormSheet::put(int row, int first, int last, const std::string& text, Look look) {
  put_block(row, row, first, last, text, look);
}

void FormSheet::put_block(int top, int bottom, int first, int last, const std::string& text,
                          Look look) {
  lxw_format* f = format(look);
  if (top == bottom && first == last) {
    // An empty cell keeps its look: a box or a line to fill in is drawn all the same.
    check_lxw(text.empty() ? worksheet_write_blank(sheet_, top - 1, first - 1, f)
                           : worksheet_write_string(sheet_, top - 1, first - 1, text.c_str(), f),
              "cell");
    return;
  }
  // The look goes on every cell of the range, so borders run along the whole of it.
  check_lxw(
      worksheet_merge_range(sheet_, top - 1, first - 1, bottom - 1, last - 1, text.c_str(), f),
      "merged range");
}

void FormSheet::row_height(int row, double points) {
  check_lxw(worksheet_set_row(sheet_, row - 1, points, nullptr), "row height");
}

}  // namespace avans
