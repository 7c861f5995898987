// A worksheet laid out like a paper form: a grid of narrow columns in which every piece of
// text spans a range of cells, with the handful of looks such forms use (plain labels, lines to
// fill in, boxed cells, small captions under a line). Rows and columns are counted from 1, as
// the layout of a form is described; every failure of the workbook library is thrown as
// std::runtime_error, so a broken template never gets built quietly.
#pragma once

#include <xlsxwriter.h>

#include <map>
#include <string>

namespace avans {

enum class Look {
  kLabel,        // plain text, left
  kLabelRight,   // plain text, right
  kLabelCenter,  // plain text, centred
  kBold,         // bold, left
  kHeading,      // bold, centred
  kTitle,        // the form's name, large and bold
  kNote,         // small text, right (the form's legal notes)
  kCaption,      // small text under a line to fill in, centred
  kLine,         // a line to fill in: text centred over a bottom border
  kLineLeft,     // the same, text to the left
  kBox,          // a bordered cell, centred and wrapped
  kBoxLeft,      // a bordered cell, text to the left
  kBoxBold,      // a bordered cell in bold
  kBoxAmount,    // a bordered cell for money: digits grouped, two decimals ("5 311,00")
  kLineRubles,   // a line to fill in with whole rubles, digits grouped
  kLineKopecks,  // a line to fill in with kopecks, always two digits
  kCutLine,      // the dashed line along which the tear-off part is cut
};

class FormSheet {
 public:
  FormSheet(lxw_workbook* workbook, lxw_worksheet* sheet);

  // `text` across columns `first`..`last` of `row` (merged when wider than one cell).
  void put(int row, int first, int last, const std::string& text, Look look);
  // `text` across rows `top`..`bottom` and columns `first`..`last`.
  void put_block(int top, int bottom, int first, int last, const std::string& text, Look look);

  void row_height(int row, double points);
  lxw_worksheet* sheet() const { return sheet_; }

 private:
  lxw_format* format(Look look);

  lxw_workbook* workbook_;
  lxw_worksheet* sheet_;
  std::map<Look, lxw_format*> formats_;
};

// Throws std::runtime_error naming `what` when `error` is a failure.
void check_lxw(lxw_error error, const char* what);

}  // namespace avans
