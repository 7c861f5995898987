/*
 * Gives the same lines to a ReverseSheetPart and to a reference that has libxlsxwriter build a
 * real workbook on disk, and compares the two sheet XML texts as whole strings. The reference
 * keeps its own row counter and follows the part's order: title and headers on construction, then
 * the lines, then finish once. A second test checks the longest text taken and the words of the
 * refusal one character beyond it.
 */
#include "exports/reverse_sheet_part.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"
#include "xlsx/zip_archive.h"

namespace avans::exports {
namespace {

namespace text = reverse_sheet_text;
using namespace std::string_literals;

// The sheet part libxlsxwriter writes in constant_memory mode for the same lines, cell by cell
// as the sheet is meant to be: the reference the part must equal byte for byte.
class LibxlsxwriterSheet {
 public:
  explicit LibxlsxwriterSheet(const std::filesystem::path& path) : path_(path) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is begun and texts go inline, so the cells
    // have to be written row by row downwards.
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(path_to_utf8(path).c_str(), &options);
    sheet_ = workbook_add_worksheet(workbook_, text::kSheetTitle);
    lxw_format* title = workbook_add_format(workbook_);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format* header = workbook_add_format(workbook_);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_text_wrap(header);
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    // Formats get their index at first use: title 1, header 2, and bold 3 when finish writes the
    // total, the numbers the part holds as constants.
    merge(0, 0, text::kLastColumn, text::kTitle, title);
    for (int column = 0; column <= text::kLastColumn; ++column) {
      string(2, column, text::kHeaders[column], header);
    }
  }

  void line(const ReverseSheetLine& line) {
    if (line.position) worksheet_write_number(sheet_, row_, 0, *line.position, nullptr);
    string(row_, 1, line.date);
    string(row_, 2, line.number);
    string(row_, 3, line.name);
    worksheet_write_number(sheet_, row_, 4, line.amount, nullptr);
    worksheet_write_number(sheet_, row_, 6, line.amount, nullptr);
    string(row_, 8, line.debit_account);
    ++row_;
  }

  std::string finish(double total) {
    string(row_, 3, text::kTotal, bold_);
    worksheet_write_number(sheet_, row_, 4, total, nullptr);
    worksheet_write_number(sheet_, row_, 6, total, nullptr);
    // With one data line the total is on sheet row 5, row 6 stays empty, and the merges are A7:D7,
    // A8:D8 and E8:I8.
    merge(row_ + 2, 0, 3, text::kPerson);
    merge(row_ + 3, 0, 3, text::kSignature);
    merge(row_ + 3, 4, text::kLastColumn, text::kSignatureName);
    worksheet_set_column(sheet_, 0, text::kLastColumn, text::kColumnWidth, nullptr);
    // Closing writes the file and frees the workbook with its sheet and formats, so the zip can be
    // read only now and finish cannot be called twice.
    EXPECT_EQ(workbook_close(workbook_), LXW_NO_ERROR);
    const xlsx::ZipReader zip(path_);
    return zip.read(*zip.find("xl/worksheets/sheet1.xml"));
  }

 private:
  void string(int row, int column, const std::string& value, lxw_format* format = nullptr) {
    if (value.empty()) return;
    const std::string shown = holdable(value) ? value : holdable_text(value);
    ASSERT_EQ(worksheet_write_string(sheet_, row, column, shown.c_str(), format), LXW_NO_ERROR);
  }
  void merge(int row, int first, int last, const char* value, lxw_format* format = nullptr) {
    // Merged without text or format, the range writes no cells of its own; the first cell then
    // gets its text and format, and the others stay out of the XML as they do in the part.
    worksheet_merge_range(sheet_, row, first, row, last, "", nullptr);
    string(row, first, value, format);
  }

  std::filesystem::path path_;
  lxw_workbook* workbook_;
  lxw_worksheet* sheet_;
  lxw_format* bold_;
  // Sheet row 4: the title is on row 1, row 2 is empty and the headers are on row 3.
  int row_ = 3;
};

ReverseSheetLine make_line(std::optional<int> position, std::string name, double amount,
                           std::string date = "05.03.2024", std::string number = "0042",
                           std::string account = "") {
  return ReverseSheetLine{position,        std::move(date), std::move(number),
                          std::move(name), amount,          std::move(account)};
}

TEST(ReverseSheetPart, EqualsWhatLibxlsxwriterWritesByteForByte) {
  // 0.1 + 0.2 comes out as 0.3 in 16 significant digits. The 10,000 control characters pass
  // although each is escaped to seven characters, 70,000 in all, since the limit counts the text
  // before escaping. The s suffix keeps what follows the NUL.
  const std::vector<ReverseSheetLine> lines = {
      make_line(1, "Бумага", 30, "05.03.2024", "0042", "26"),
      make_line(std::nullopt, "Ручки", 50.5),
      make_line(2, " ведущий и хвостовой пробел ", 0.1 + 0.2),
      make_line(3, "\tтаб", 1e20, "", "", ""),
      make_line(4, "строка\n", 1e-7),
      make_line(5, "a\nb", -0.0),
      make_line(6, "разметка & <b> \"кавычки\" 'апостроф' ]]>", 123456789012345678.0),
      make_line(7, "управляющие \x01\x08\x0b\x0c\r\x1f\x7f конец", 5e-324),
      make_line(8, "\x0bначало", 1.7976931348623157e308),
      make_line(9, "конец\r", -1.5),
      make_line(10, "x005F_x0041_ _x0041_", 100),
      make_line(11, "не UTF-8 \xff\xfe и \xEF\xBF\xBE, NUL \0 тут"s, 2.5e-10),
      make_line(std::nullopt, "", 0, "", "", ""),
      make_line(12, std::string(32767, 'a'), 1234.56, "2024-03-05", "N 1", "44"),
      make_line(13, std::string(10000, '\x01'), std::nan("")),
      make_line(14, "бесконечность", -INFINITY),
  };
  testing::ScratchFolder scratch("reverse-sheet-part");
  for (const size_t count : {size_t{0}, size_t{1}, lines.size()}) {
    LibxlsxwriterSheet reference(scratch.path() / ("reference" + std::to_string(count) + ".xlsx"));
    ReverseSheetPart part;
    for (size_t i = 0; i < count; ++i) {
      reference.line(lines[i]);
      part.line(lines[i]);
    }
    // The total has 17 significant digits, so both sides must round it to 20329552.54999996.
    EXPECT_EQ(std::string(part.finish(20329552.549999956)), reference.finish(20329552.549999956))
        << count << " lines";
  }
}

TEST(ReverseSheetPart, RefusesTextLibxlsxwriterRefusesWithItsWords) {
  ReverseSheetPart part;
  // 32,767 characters is the most, counted as characters rather than bytes.
  EXPECT_NO_THROW(part.line(make_line(1, std::string(32767, 'a'), 1)));
  std::string cyrillic;
  for (int i = 0; i < 32767; ++i) cyrillic += "ж";
  EXPECT_NO_THROW(part.line(make_line(2, cyrillic, 1)));
  try {
    // The refusal comes when cells A to C of row 6 are already in the buffer, so the part is not
    // used again.
    part.line(make_line(3, cyrillic + "ж", 1));
    FAIL() << "a text of 32,768 characters was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Ошибка построения листа (текст): ") +
                                         lxw_strerror(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED));
  }
}

}  // namespace
}  // namespace avans::exports
