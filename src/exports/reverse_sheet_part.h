// The worksheet part (xl/worksheets/sheet1.xml) of the reverse sheet, written straight into one
// buffer as the lines come, with every text inline; the sheet's fixed texts; the rule of which
// text a workbook can hold.
//
// A hand-written twin of libxlsxwriter's constant_memory writing of this sheet: the part's bytes
// must equal, byte for byte, the sheet1.xml that libxlsxwriter writes for the same cells, formats
// and merges (the dimension, the column widths, the escapes of control characters as _xHHHH_,
// xml:space on text that starts or ends with a blank, numbers as "%.16G"), and it refuses what
// libxlsxwriter refuses (text over 32,767 characters, a row past the sheet's last) with the same
// error. The test reverse_sheet_part_test holds it to that against libxlsxwriter itself. It is
// kept because libxlsxwriter formats every cell through stdio into temporary files and deflates
// at zlib's default level, which made the sheet cost as much as the whole export.
#pragma once

#include <string>
#include <string_view>

#include "exports/reverse_sheet_writer.h"

namespace avans::exports {

// The sheet's fixed texts, its last column (I, 0-based) and the width of its columns.
namespace reverse_sheet_text {
inline constexpr const char* kSheetTitle = "Авансовый отчет АО-1";
inline constexpr const char* kTitle = "Оборотная сторона формы № АО-1";
inline constexpr const char* kHeaders[] = {
    "№ п/п",
    "Дата",
    "Номер",
    "Наименование документа (расхода)",
    "Сумма расхода, руб.",
    "Сумма расхода, валюта",
    "Принятая к учету, руб.",
    "Принятая к учету, валюта",
    "Дебет счета",
};
inline constexpr const char* kTotal = "Итого";
inline constexpr const char* kPerson = "Подотчетное лицо";
inline constexpr const char* kSignature = "(подпись)";
inline constexpr const char* kSignatureName = "(расшифровка подписи)";
inline constexpr int kLastColumn = 8;
// libxlsxwriter adds the cell padding to the width it is given; this gives a stored width of
// exactly 18, as other writers store "width 18".
inline constexpr double kColumnWidth = 121.0 / 7.0;
}  // namespace reverse_sheet_text

// Whether a workbook holds `text` as it is: well-formed UTF-8 with no NUL, U+FFFE or U+FFFF.
bool holdable(std::string_view text);

// `text` as a workbook can hold it: every byte that starts no UTF-8 sequence and every
// character it cannot hold becomes one U+FFFD, so that a stray character costs itself alone and
// never the file or the rest of the text.
std::string holdable_text(std::string_view text);

// The formats of the sheet, by the index libxlsxwriter gives them in order of first use: the
// title, the headers, the bold total.
inline constexpr int kTitleStyle = 1;
inline constexpr int kHeaderStyle = 2;
inline constexpr int kBoldStyle = 3;

class ReverseSheetPart {
 public:
  // The title and the column headers.
  ReverseSheetPart();

  // The next data line. Throws std::runtime_error as libxlsxwriter's refusal is worded.
  void line(const ReverseSheetLine& line);

  // The total line and the signature lines; the part's whole text, valid while this lives.
  std::string_view finish(double total);

 private:
  void start_row();
  void end_row();
  void text_cell(int column, const std::string& text, int style = 0);
  void number_cell(int column, double value);
  void check_row(const char* doing) const;

  std::string out_;  // a head room for the part's head, then the rows
  int row_ = 0;      // 0-based, the row being written
  bool row_open_ = false;
};

}  // namespace avans::exports
