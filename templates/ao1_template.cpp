// Builds template.xlsx, the workbook of the unified form АО-1 (ОКУД 0302001) that the program
// ships beside itself for the template export. One sheet on a grid of 60 narrow columns:
// the front side (rows 1-51), then, on a page of its own, the reverse side with the expense
// table and the tear-off receipt.
//
// The template export relies on these places, so they do not move:
//  - placeholders "{{NAME}}" in the cells where the form shows each value;
//  - row 11: the approved sum's (the total accepted for the books) rubles at column 36 and
//    kopecks at column 50;
//  - the bookkeeping entry, rows 28 to 35: "{{ENTRY_DEBIT_<n>}}" at column 30 and
//    "{{ENTRY_SUM_<n>}}" at column 38 of line n, "{{ENTRY_CREDIT}}" and "{{ENTRY_TOTAL}}" at
//    columns 46 and 53 of the first line;
//  - row 16: the approval date's day, month and two-digit year at columns 39, 42 and 52;
//  - the expense table from row 63, its columns starting at 1, 6, 11, 16 (the document's line,
//    wrapped: the export grows a row to its text), 25, 37 and 49 (the
//    debit account); the defined name `receipt_rows` spans its rows (63 to 77), so an export
//    with more receipts can make room below them;
//  - the tear-off row 83, whose column 1 begins "Расписка", with the date's day, month and
//    two-digit year at columns 38, 41 and 51.
// Every one of those cells is an ordinary cell or the top-left cell of its merged range.
//
// Usage: ao1_template <output.xlsx>
#include <xlsxwriter.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "form_sheet.h"

namespace avans {
namespace {

constexpr int kColumns = 60;           // A to BH
constexpr double kColumnWidth = 1.43;  // 15 pixels: the narrow grid of printed forms
constexpr int kFrontLastRow = 54;      // the reverse side starts on a new page below it
constexpr int kTableFirstRow = 63;     // the first row of the expense table
constexpr int kTableLastRow = 77;      // 15 rows of expenses
constexpr int kLastRow = 88;
constexpr int kEntryFirstRow = 28;  // the bookkeeping entry's eight lines
constexpr int kEntryLastRow = 35;

// ---- Front side ----

void form_header(FormSheet& f) {
  f.put(1, 33, 60, "Унифицированная форма № АО-1", Look::kNote);
  f.put(2, 25, 60, "Утверждена постановлением Госкомстата России от 01.08.2001 № 55", Look::kNote);
  f.put(4, 54, 60, "Код", Look::kBox);
  f.put(5, 40, 53, "Форма по ОКУД", Look::kLabelRight);
  f.put(5, 54, 60, "0302001", Look::kBoxBold);
  f.put(6, 1, 39, "{{COMPANY_NAME}}", Look::kLine);
  f.put(6, 40, 53, "по ОКПО", Look::kLabelRight);
  f.put(6, 54, 60, "{{COMPANY_OKPO}}", Look::kBox);
  f.put(7, 1, 39, "(наименование организации)", Look::kCaption);
  // ИНН, КПП and address of the organisation card, which the form's own lines have no place for.
  f.put(8, 1, 39, "{{COMPANY_DETAILS}}", Look::kLabel);
}

void title_and_approval(FormSheet& f) {
  f.put(9, 36, 60, "УТВЕРЖДАЮ", Look::kHeading);
  f.put_block(9, 10, 11, 18, "Номер документа", Look::kBox);
  f.put_block(9, 10, 19, 26, "Дата составления", Look::kBox);
  f.put(11, 1, 10, "АВАНСОВЫЙ ОТЧЕТ", Look::kTitle);
  f.put(11, 11, 18, "{{REPORT_NUMBER}}", Look::kBoxBold);
  f.put(11, 19, 26, "{{REPORT_DATE}}", Look::kBoxBold);

  f.put(11, 27, 35, "Отчет утвержден в сумме", Look::kLabelRight);
  f.put(11, 36, 46, "{{ACCEPTED_RUB}}", Look::kLineRubles);
  f.put(11, 47, 49, "руб.", Look::kLabelCenter);
  f.put(11, 50, 51, "{{ACCEPTED_KOP}}", Look::kLineKopecks);
  f.put(11, 52, 54, "коп.", Look::kLabel);
  f.put(12, 29, 35, "Руководитель", Look::kLabel);
  f.put(12, 36, 60, "{{DIRECTOR_POSITION}}", Look::kLine);
  f.put(13, 36, 60, "(должность)", Look::kCaption);
  f.put(14, 36, 44, "", Look::kLine);
  f.put(14, 46, 60, "{{DIRECTOR_SHORT_NAME}}", Look::kLine);
  f.put(15, 36, 44, "(подпись)", Look::kCaption);
  f.put(15, 46, 60, "(расшифровка подписи)", Look::kCaption);
  f.put(16, 38, 38, "«", Look::kLabelRight);
  f.put(16, 39, 40, "{{DAY}}", Look::kLine);
  f.put(16, 41, 41, "»", Look::kLabel);
  f.put(16, 42, 49, "{{MONTH}}", Look::kLine);
  f.put(16, 50, 51, "20", Look::kLabelRight);
  f.put(16, 52, 53, "{{YEAR_SHORT}}", Look::kLineLeft);
  f.put(16, 54, 55, "г.", Look::kLabel);
}

void accountable_person(FormSheet& f) {
  f.put(18, 54, 60, "Коды", Look::kBox);
  f.put(19, 1, 12, "Подотчетное лицо", Look::kLabel);
  f.put(19, 13, 41, "{{EMPLOYEE_SHORT_NAME}}", Look::kLine);
  f.put(19, 42, 53, "Табельный номер", Look::kLabelRight);
  f.put(19, 54, 60, "{{EMPLOYEE_PERSONNEL}}", Look::kBox);
  f.put(20, 13, 41, "(фамилия, инициалы)", Look::kCaption);
  f.put(21, 1, 12, "Структурное подразделение", Look::kLabel);
  f.put(21, 13, 60, "{{SUBDIVISION}}", Look::kLineLeft);
  f.put(22, 1, 12, "Должность", Look::kLabel);
  f.put(22, 13, 60, "{{EMPLOYEE_POSITION}}", Look::kLineLeft);
  f.put(23, 1, 12, "Назначение аванса", Look::kLabel);
  f.put(23, 13, 60, "{{EXPENSE_PURPOSE}}", Look::kLineLeft);
}

// The advance, what was spent and what is left, beside the accounting entries.
void advance_table(FormSheet& f) {
  f.put_block(25, 27, 1, 20, "Наименование показателя", Look::kBox);
  f.put_block(25, 27, 21, 28, "Сумма, руб. коп.", Look::kBox);
  f.put(25, 30, 60, "Бухгалтерская запись", Look::kBox);
  f.put(26, 30, 45, "ДЕБЕТ", Look::kBox);
  f.put(26, 46, 60, "КРЕДИТ", Look::kBox);
  f.put(27, 30, 37, "счет, субсчет", Look::kBox);
  f.put(27, 38, 45, "сумма, руб. коп.", Look::kBox);
  f.put(27, 46, 52, "счет, субсчет", Look::kBox);
  f.put(27, 53, 60, "сумма, руб. коп.", Look::kBox);

  f.put_block(28, 29, 1, 6, "Предыдущий аванс", Look::kBoxLeft);
  f.put(28, 7, 20, "остаток", Look::kBoxLeft);
  f.put(29, 7, 20, "перерасход", Look::kBoxLeft);
  f.put_block(30, 31, 1, 6, "Получен аванс", Look::kBoxLeft);
  f.put(30, 7, 20, "1. из кассы", Look::kBoxLeft);
  f.put(31, 7, 20, "1а. в валюте (справочно)", Look::kBoxLeft);
  struct Line {
    int row;
    const char* label;
  };
  for (Line line : {Line{32, "Итого получено"}, Line{33, "Израсходовано"}, Line{34, "Остаток"},
                    Line{35, "Перерасход"}}) {
    f.put(line.row, 1, 20, line.label, Look::kBoxLeft);
  }
  // The earlier advance's balance or overspend is not known to the program: left for the hand.
  const char* amounts[] = {"",
                           "",
                           "{{ADVANCE_SUM}}",
                           "",
                           "{{ADVANCE_SUM}}",
                           "{{TOTAL_SUM}}",
                           "{{BALANCE_SUM}}",
                           "{{OVERSPEND_SUM}}"};
  // The entry: a line per debit account, the credit account with the entry's total on the
  // first line.
  for (int row = kEntryFirstRow; row <= kEntryLastRow; ++row) {
    const std::string n = std::to_string(row - kEntryFirstRow + 1);
    const bool first = row == kEntryFirstRow;
    f.put(row, 21, 28, amounts[row - 28], Look::kBoxAmount);
    f.put(row, 30, 37, "{{ENTRY_DEBIT_" + n + "}}", Look::kBox);
    f.put(row, 38, 45, "{{ENTRY_SUM_" + n + "}}", Look::kBoxAmount);
    f.put(row, 46, 52, first ? "{{ENTRY_CREDIT}}" : "", Look::kBox);
    f.put(row, 53, 60, first ? "{{ENTRY_TOTAL}}" : "", Look::kBoxAmount);
  }
}

// The signature line of one person: a label, a line to sign on and the name spelt out.
void signature(FormSheet& f, int row, const char* label, const char* name) {
  f.put(row, 1, 10, label, Look::kLabel);
  f.put(row, 11, 20, "", Look::kLine);
  f.put(row, 22, 40, name, Look::kLine);
  f.put(row + 1, 11, 20, "(подпись)", Look::kCaption);
  f.put(row + 1, 22, 40, "(расшифровка подписи)", Look::kCaption);
}

// «__» ______ 20__ г. left blank, in the 14 columns from `first` on.
void blank_date(FormSheet& f, int row, int first) {
  f.put(row, first, first, "«", Look::kLabelRight);
  f.put(row, first + 1, first + 2, "", Look::kLine);
  f.put(row, first + 3, first + 3, "»", Look::kLabel);
  f.put(row, first + 4, first + 9, "", Look::kLine);
  f.put(row, first + 10, first + 10, "20", Look::kLabelRight);
  f.put(row, first + 11, first + 12, "", Look::kLineLeft);
  f.put(row, first + 13, first + 13, "г.", Look::kLabel);
}

void check_and_settlement(FormSheet& f) {
  f.put(37, 1, 8, "Приложение", Look::kLabel);
  f.put(37, 9, 12, "{{RECEIPT_COUNT}}", Look::kLine);
  f.put(37, 13, 20, "документов на", Look::kLabelCenter);
  f.put(37, 21, 24, "", Look::kLine);
  f.put(37, 25, 30, "листах", Look::kLabel);

  // The sum checked is the sum accepted for the books.
  f.put(39, 1, 16, "Отчет проверен. К утверждению в сумме", Look::kLabel);
  f.put(39, 17, 60, "{{ACCEPTED_WORDS_CAP}} руб. {{ACCEPTED_KOP}} коп.", Look::kLine);
  f.put(40, 17, 60, "(сумма прописью)", Look::kCaption);
  f.put(41, 17, 60, "({{ACCEPTED_SUM}} руб.)", Look::kLabelCenter);
  signature(f, 43, "Главный бухгалтер", "{{CHIEF_ACCOUNTANT_SHORT_NAME}}");
  signature(f, 45, "Бухгалтер", "{{ACCOUNTANT_SHORT_NAME}}");

  f.put(48, 1, 13, "Остаток внесен / Перерасход выдан", Look::kLabel);
  f.put(48, 14, 17, "в сумме", Look::kLabelRight);
  f.put(48, 18, 25, "", Look::kLine);
  f.put(48, 26, 27, "руб.", Look::kLabelCenter);
  f.put(48, 28, 29, "", Look::kLine);
  f.put(48, 30, 31, "коп.", Look::kLabel);
  f.put(48, 32, 40, "по кассовому ордеру №", Look::kLabelRight);
  f.put(48, 41, 43, "", Look::kLine);
  f.put(48, 44, 44, "от", Look::kLabelRight);
  blank_date(f, 48, 45);
  signature(f, 50, "Кассир", "");
}

// ---- Reverse side ----

// The columns of the expense table: where each begins and ends, its heading and its look in
// the rows of expenses.
struct TableColumn {
  int first, last;
  const char* number;
  Look look;
};
constexpr TableColumn kTableColumns[] = {
    {1, 5, "1", Look::kBox},          // number in order
    {6, 10, "2", Look::kBox},         // document date
    {11, 15, "3", Look::kBox},        // document number
    {16, 24, "4", Look::kBoxLeft},    // name of the document (expense)
    {25, 30, "5", Look::kBoxAmount},  // amount by the report, rubles
    {31, 36, "6", Look::kBoxAmount},  // amount by the report, currency
    {37, 42, "7", Look::kBoxAmount},  // amount accepted, rubles
    {43, 48, "8", Look::kBoxAmount},  // amount accepted, currency
    {49, 60, "9", Look::kBox},        // debit account
};

void expense_table(FormSheet& f) {
  f.put(55, 33, 60, "Оборотная сторона формы № АО-1", Look::kNote);
  f.put_block(57, 61, 1, 5, "Номер по порядку", Look::kBox);
  f.put_block(57, 58, 6, 24, "Документ, подтверждающий производственные расходы", Look::kBox);
  f.put_block(57, 58, 25, 36, "Сумма расхода по отчету", Look::kBox);
  f.put_block(57, 58, 37, 48, "Сумма расхода, принятая к учету", Look::kBox);
  f.put_block(57, 61, 49, 60, "Дебет счета, субсчета", Look::kBox);
  f.put_block(59, 61, 6, 10, "дата", Look::kBox);
  f.put_block(59, 61, 11, 15, "номер", Look::kBox);
  f.put_block(59, 61, 16, 24, "наименование документа (расхода)", Look::kBox);
  f.put_block(59, 61, 25, 30, "в руб.", Look::kBox);
  f.put_block(59, 61, 31, 36, "в валюте", Look::kBox);
  f.put_block(59, 61, 37, 42, "в руб.", Look::kBox);
  f.put_block(59, 61, 43, 48, "в валюте", Look::kBox);
  for (const TableColumn& c : kTableColumns) f.put(62, c.first, c.last, c.number, Look::kBox);
  for (int row = kTableFirstRow; row <= kTableLastRow; ++row) {
    for (const TableColumn& c : kTableColumns) f.put(row, c.first, c.last, "", c.look);
  }
  const int total = kTableLastRow + 1;
  f.put(total, 16, 24, "Итого", Look::kBoxBold);
  f.put(total, 25, 30, "{{TOTAL_SUM}}", Look::kBoxAmount);
  f.put(total, 31, 36, "", Look::kBox);
  f.put(total, 37, 42, "{{ACCEPTED_SUM}}", Look::kBoxAmount);
  f.put(total, 43, 48, "", Look::kBox);

  f.put(80, 1, 12, "Подотчетное лицо", Look::kLabel);
  f.put(80, 13, 24, "", Look::kLine);
  f.put(80, 26, 45, "{{EMPLOYEE_SHORT_NAME}}", Look::kLine);
  f.put(81, 13, 24, "(подпись)", Look::kCaption);
  f.put(81, 26, 45, "(расшифровка подписи)", Look::kCaption);
}

// The receipt the accountant tears off and hands to the employee.
void tear_off(FormSheet& f) {
  f.put(82, 1, kColumns, "линия отреза", Look::kCutLine);
  const int row = 83;
  f.put(row, 1, 12, "Расписка. Принят к проверке от", Look::kLabel);
  f.put(row, 13, 26, "{{EMPLOYEE_NAME_GENITIVE}}", Look::kLine);  // "от Иванова Ивана ..."
  f.put(row, 27, 32, "авансовый отчет №", Look::kLabelCenter);
  f.put(row, 33, 35, "{{REPORT_NUMBER}}", Look::kLine);
  f.put(row, 36, 36, "от", Look::kLabelRight);
  f.put(row, 37, 37, "«", Look::kLabelRight);
  f.put(row, 38, 39, "{{DAY}}", Look::kLine);
  f.put(row, 40, 40, "»", Look::kLabel);
  f.put(row, 41, 49, "{{MONTH}}", Look::kLine);
  f.put(row, 50, 50, "20", Look::kLabelRight);
  f.put(row, 51, 52, "{{YEAR_SHORT}}", Look::kLineLeft);
  f.put(row, 53, 54, "г.", Look::kLabel);

  f.put(84, 1, 4, "на сумму", Look::kLabel);
  f.put(84, 5, 40, "{{TOTAL_WORDS_CAP}} руб. {{TOTAL_KOP}} коп.", Look::kLine);
  f.put(84, 41, 60, "({{TOTAL_SUM}} руб.)", Look::kLabelCenter);
  f.put(85, 5, 40, "(сумма прописью)", Look::kCaption);
  f.put(86, 1, 12, "количество документов", Look::kLabel);
  f.put(86, 13, 16, "{{RECEIPT_COUNT}}", Look::kLine);
  f.put(86, 17, 18, "на", Look::kLabelCenter);
  f.put(86, 19, 22, "", Look::kLine);
  f.put(86, 23, 28, "листах", Look::kLabel);
  f.put(87, 1, 6, "Бухгалтер", Look::kLabel);
  f.put(87, 7, 16, "", Look::kLine);
  f.put(87, 18, 32, "{{ACCOUNTANT_SHORT_NAME}}", Look::kLine);
  blank_date(f, 87, 37);
  f.put(88, 7, 16, "(подпись)", Look::kCaption);
  f.put(88, 18, 32, "(расшифровка подписи)", Look::kCaption);
}

// ---- The sheet as a whole ----

void grid_and_heights(FormSheet& f) {
  check_lxw(worksheet_set_column(f.sheet(), 0, kColumns - 1, kColumnWidth, nullptr), "columns");
  // Captions under a line sit close to it; the rest keeps the usual height of a form's line.
  worksheet_set_default_row(f.sheet(), 16.5, LXW_FALSE);
  for (int row : {7, 13, 15, 20, 40, 44, 46, 51, 81, 85, 88}) f.row_height(row, 9);
  f.row_height(11, 18);
  for (int row = 57; row <= 61; ++row) f.row_height(row, 13.5);
  for (int row = kTableFirstRow; row <= kTableLastRow; ++row) f.row_height(row, 17.25);
  f.row_height(82, 18);  // room above and below the cut
}

void print_setup(lxw_workbook* workbook, lxw_worksheet* sheet) {
  worksheet_set_paper(sheet, 9);  // A4
  worksheet_set_portrait(sheet);
  worksheet_fit_to_pages(sheet, 1, 0);  // one page wide, as many tall as the breaks make
  worksheet_set_margins(sheet, 0.4, 0.3, 0.4, 0.4);
  worksheet_center_horizontally(sheet);
  worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
  static const lxw_row_t breaks[] = {kFrontLastRow, 0};  // page 2 starts below this row
  check_lxw(worksheet_set_h_pagebreaks(sheet, const_cast<lxw_row_t*>(breaks)), "page break");
  check_lxw(worksheet_print_area(sheet, 0, 0, kLastRow - 1, kColumns - 1), "print area");
  const std::string rows =
      "='АО-1'!$A$" + std::to_string(kTableFirstRow) + ":$BH$" + std::to_string(kTableLastRow);
  check_lxw(workbook_define_name(workbook, "receipt_rows", rows.c_str()), "defined name");
}

void build(lxw_workbook* workbook) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "АО-1");
  if (sheet == nullptr) throw std::runtime_error("cannot add the sheet");
  FormSheet f(workbook, sheet);
  grid_and_heights(f);
  form_header(f);
  title_and_approval(f);
  accountable_person(f);
  advance_table(f);
  check_and_settlement(f);
  expense_table(f);
  tear_off(f);
  print_setup(workbook, sheet);

  lxw_doc_properties properties{};
  properties.title = const_cast<char*>("Авансовый отчет (форма № АО-1)");
  check_lxw(workbook_set_properties(workbook, &properties), "properties");
}

// UTF-8 text as a path: the narrow string of a path is the ANSI code page's on Windows.
std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Written beside the target and renamed into place, so an interrupted build leaves no
// half-written template for the next step to pick up. The name is UTF-8, as libxlsxwriter
// takes it on every system.
void write_template(const std::string& target) {
  const std::string temporary = target + ".part";
  lxw_workbook* workbook = workbook_new(temporary.c_str());
  if (workbook == nullptr) throw std::runtime_error("cannot create the workbook");
  try {
    build(workbook);
  } catch (...) {
    lxw_workbook_free(workbook);
    throw;
  }
  check_lxw(workbook_close(workbook), "saving the workbook");
  std::filesystem::rename(utf8_path(temporary), utf8_path(target));
}

}  // namespace
}  // namespace avans

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.xlsx>\n", argv[0]);
    return 2;
  }
  try {
    avans::write_template(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    std::remove((std::string(argv[1]) + ".part").c_str());
    return 1;
  }
  return 0;
}
