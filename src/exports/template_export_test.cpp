/*
 * Runs the template export end to end against a scratch program folder and a scratch home, then
 * reads the saved workbook back with the program's own reader and, where another program's view
 * matters, with openpyxl under Python. The base fixture redirects the program folder and HOME,
 * sets up the database and stores reports; the derived one works on the built template instead of
 * a hand-written one and skips when that is absent. A test plants its template and stores its
 * report before it exports, because the export reads both at the moment of the call. Failures are
 * provoked through stored data, damaged template files or the replaceable clock and save, and
 * standard error is captured around the unexpected ones, which print a trace there.
 */
#include "exports/template_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <regex>

#include "common/json_text.h"
#include "common/record_id.h"
#include "common/utf8_path.h"
#include "exports/openpyxl_readback.h"
#include "exports/template_fill.h"
#include "platform/environment.h"
#include "store/company.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/fake_environment.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_test_fixture.h"
#include "xlsx/xlsx_workbook.h"

namespace avans::exports {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using xlsx::CellKind;

// The text goes into the XML as it is, without escaping, so a caller must not pass a raw `<` or
// `&`. A style of 0 leaves the attribute out, which in a worksheet means the default style.
std::string inline_cell(const std::string& ref, const std::string& text, int style = 0) {
  return "<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : "") +
         " t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A small template with the form's places: placeholders in text and in a formula, the fixed
// cells of rows 11 and 16, sample receipt rows from 63, a covered receipt cell, and a tear-off
// label below an older one that the clearing removes and below a covered cell whose stray text
// the search must not take for the label.
xlsx::testing::Parts small_template() {
  xlsx::testing::WorkbookLayout layout;
  // A1 points at this entry by index 0, so placeholders are tried in a shared string as well as in
  // the inline strings the other cells use.
  layout.shared = {"<si><t>{{COMPANY_NAME}} / № {{REPORT_NUMBER}} от {{REPORT_DATE}}</t></si>"};
  // Row 4 sets formulas beside look-alikes: A4 has placeholders inside a string literal and as
  // bare arguments, B4 is a formula with none, C4 is a plain number, and D4 is text that merely
  // begins with an equals sign. Rows 69, 71 and 72 hold three candidates for the tear-off label,
  // and the right one is spelled in capitals, so the search has to ignore case.
  layout.sheet_data =
      "<row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c></row>"
      "<row r=\"2\">" +
      inline_cell("A2",
                  "{{ADVANCE_AMOUNT}}|{{TOTAL_AMOUNT}}|{{BALANCE}}|{{ADVANCE_RUB}}|"
                  "{{ADVANCE_KOP}}|{{TOTAL_RUB}}|{{TOTAL_KOP}}|{{TOTAL_WORDS}}") +
      "</row><row r=\"3\">" +
      inline_cell("A3",
                  "{{EMPLOYEE_NAME}}, {{EMPLOYEE_POSITION}}, {{EMPLOYEE_DEPARTMENT}}, "
                  "{{EMPLOYEE_PERSONNEL}}, {{EXPENSE_PURPOSE}}") +
      inline_cell("B3",
                  "{{DIRECTOR_POSITION}} {{DIRECTOR_NAME}} {{CHIEF_ACCOUNTANT}} {{ACCOUNTANT}} "
                  "{{DAY}} {{MONTH}} {{YEAR_SHORT}} {{DAY}}") +
      "</row><row r=\"4\"><c r=\"A4\" t=\"str\"><f>CONCATENATE(\"Орг: {{COMPANY_NAME}}\", "
      "{{TOTAL_RUB}}, {{EMPLOYEE_NAME}})</f><v>x</v></c><c r=\"B4\"><f>SUM(Y63:Y70)</f><v>0</v>"
      "</c><c r=\"C4\"><v>42</v></c>" +
      inline_cell("D4", "={{TOTAL_RUB}}") + "</row><row r=\"5\">" + inline_cell("A5", "top") +
      inline_cell("B5", "{{DAY}}") + "</row><row r=\"11\">" + inline_cell("AJ11", "руб", 1) +
      inline_cell("AX11", "коп", 1) + "</row><row r=\"16\">" + inline_cell("AM16", "д") +
      inline_cell("AP16", "м") + inline_cell("AZ16", "г") + "</row><row r=\"63\">" +
      inline_cell("A63", "образец") + inline_cell("F63", "образец") + "</row><row r=\"64\">" +
      inline_cell("E64", "объединено") + inline_cell("F64", "под объединением") +
      inline_cell("AX64", "keep") + "</row><row r=\"69\">" + inline_cell("A69", "расписка старая") +
      "</row><row r=\"71\">" + inline_cell("A71", "расписка под объединением") +
      "</row><row r=\"72\">" + inline_cell("A72", "РАСПИСКА. Принят к проверке") +
      inline_cell("AL72", "д", 1) + "<c r=\"AO72\" s=\"1\"/><c r=\"AY72\" s=\"1\"/></row>";
  // E64:F64 begins in column E while a receipt's date goes to column F, so the second receipt's
  // date falls on a covered cell and must be dropped. A70:A71 hides the stray label in A71, and
  // A5:B5 hides the placeholder in B5.
  layout.after_data =
      "<mergeCells count=\"3\"><mergeCell ref=\"A5:B5\"/><mergeCell ref=\"E64:F64\"/>"
      "<mergeCell ref=\"A70:A71\"/></mergeCells>";
  return xlsx::testing::workbook_parts(layout);
}

// Each test gets a fresh program folder, home and database setup, so templates, reports and
// exported files do not carry over from one test to the next.
class TemplateExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program_);
    // Made even for tests that expect no file: exported() walks this folder, and
    // directory_iterator throws when the folder does not exist.
    fs::create_directories(downloads_);
    platform::set_program_folder(program_);
    store::init_db();
  }

  // Stores a report with its receipts in the order given and returns its id. The tests rely on
  // that order, expecting the first receipt on row 63 and the second on row 64. With with_people
  // false neither the company nor an employee is saved, and the report gets a null employee id.
  std::string report(const Json& number, const Json& date, double advance,
                     const std::vector<Json>& receipts, bool with_people = true) {
    Json employee_id = nullptr;
    if (with_people) {
      // The name carries quotes and a {{DAY}} of its own. The quotes have to be doubled inside a
      // formula's literal, and the 5 expected in the result shows that a placeholder brought in by
      // a value is filled in turn.
      store::db_save_company({{"name", "ООО \"Ромашка\" {{DAY}}"},
                              {"director_position", "Директор"},
                              {"director_name", "Петров П.П."},
                              {"chief_accountant", "Сидорова С.С."},
                              {"accountant", "Козлова К.К."}});
      employee_id = store::db_add_employee({{"full_name", "Иванов И.И."},
                                            {"position", "Инженер"},
                                            {"department", "Отдел снабжения"},
                                            {"personnel_number", "0042"}});
    }
    const std::string id =
        store::db_create_report(number, date, RecordId(employee_id), "Канцтовары", advance);
    for (const auto& r : receipts) store::db_add_receipt(RecordId(id), r);
    return id;
  }

  void write_template(const std::string& name) {
    xlsx::testing::write_zip(program_ / name, small_template());
  }

  // Lists whatever lies in Downloads, not just finished workbooks, so an empty result also rules
  // out a temporary file left there.
  std::vector<fs::path> exported() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(downloads_)) files.push_back(e.path());
    return files;
  }

  // The order of these members matters, since they are initialised from top to bottom: the paths
  // are built from root_, and environment_ needs home_. They are destroyed in reverse, so the
  // replaced environment goes before the folder it points into.
  ScratchFolder root_{"template"};
  fs::path program_ = root_ / "program";
  fs::path home_ = root_ / "home";
  fs::path downloads_ = home_ / "Downloads";
  // The folder rules read only HOME: the exports land in its Downloads.
  testing::FakeEnvironment environment_ = testing::FakeEnvironment({{"HOME", path_to_utf8(home_)}});
};

// The message an export failed with; a failure of the test when it did not fail.
template <typename F>
std::string failure_of(F&& run) {
  // Catching std::exception takes in a refusal and an unexpected failure alike, so a caller
  // compares messages without regard to the type.
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  // Reached when nothing was thrown. ADD_FAILURE does not leave the function, so an empty text is
  // still returned and the caller's own comparison with a message fails too.
  ADD_FAILURE() << "the export did not fail";
  return {};
}

// The total has 50 kopecks so that the kopeck places are not filled with zeros, and two items are
// the least that show the separator between names.
const Json kPaper = {{"supplier_name", "ООО Канц"},
                     {"receipt_number", "Ч-1"},
                     {"receipt_date", "2024-03-01"},
                     {"total_amount", 1234.50},
                     {"items", {{{"name", "Бумага"}}, {{"name", "Ручки"}}}}};
// With an empty item list the receipt's text is a single line that ends with the supplier, without
// the line break that would precede item names.
const Json kNoItems = {{"supplier_name", "ООО Канц"},
                       {"receipt_number", "Ч-2"},
                       {"receipt_date", "2024-03-02"},
                       {"total_amount", 2000},
                       {"items", Json::array()}};

TEST_F(TemplateExportTest, FillsTheSmallTemplate) {
  write_template("template.xlsx");
  // Spent is 1234.50 + 2000 = 3234.50 of an advance of 5000, which leaves 1765.50. The places that
  // split the sum get 3234 roubles and 50 kopecks.
  const std::string id = report("12/2024", "2024-03-05", 5000, {kPaper, kNoItems});
  const fs::path path = export_to_template(RecordId(id));
  EXPECT_EQ(path.parent_path(), downloads_);
  // The slash in 12/2024 becomes an underscore, as a file name cannot hold it. The time comes from
  // the real clock here, so only its digits are matched.
  EXPECT_TRUE(std::regex_match(path_to_utf8(path.filename()),
                               std::regex("АО-1_12_2024_\\d{8}_\\d{4}\\.xlsx")))
      << path;

  xlsx::Workbook wb(path);
  auto& s = wb.active_sheet();
  const auto text = [&](int r, int c) { return s.value(r, c).text; };
  EXPECT_EQ(text(1, 1), "ООО \"Ромашка\" 5 / № 12/2024 от 05.03.2024");
  // The three amounts keep a decimal point even when whole, as in 5000.0, while the rouble and
  // kopeck parts are integers without padding: 0, not 00. The words cover the roubles alone.
  EXPECT_EQ(text(2, 1), "5000.0|3234.5|1765.5|5000|0|3234|50|три тысячи двести тридцать четыре");
  EXPECT_EQ(text(3, 1), "Иванов И.И., Инженер, Отдел снабжения, 0042, Канцтовары");
  EXPECT_EQ(text(3, 2), "Директор Петров П.П. Сидорова С.С. Козлова К.К. 5 марта 24 5");
  EXPECT_EQ(s.value(4, 1).kind, CellKind::kFormula);
  // Within the literal the quotes of the company name are doubled. Outside a literal a number goes
  // in bare and a name gets quotes around it, otherwise the formula would not parse.
  EXPECT_EQ(text(4, 1), "CONCATENATE(\"Орг: ООО \"\"Ромашка\"\" 5\", 3234, \"Иванов И.И.\")");
  EXPECT_EQ(text(4, 2), "SUM(Y63:Y70)");
  // Filling the placeholder yields =3234, which must remain text: the kind is that of the
  // template's cell and is not worked out again from the first character.
  EXPECT_EQ(s.value(4, 4).kind, CellKind::kText);
  EXPECT_EQ(text(4, 4), "=3234");
  EXPECT_EQ(text(5, 2), "{{DAY}}");  // covered: never looked at
  // The approved sum is the sum spent.
  EXPECT_EQ(s.value(11, 36).kind, CellKind::kNumber);
  // The words standing in AJ11 (column 36) and AX11 (column 50) give way to the two parts of
  // 3234.50, stored as separate numbers.
  EXPECT_EQ(text(11, 36), "3234");
  EXPECT_EQ(text(11, 50), "50");
  EXPECT_EQ(text(16, 39), "5");
  EXPECT_EQ(text(16, 42), "марта");
  EXPECT_EQ(text(16, 52), "24");
  // Columns 25 and 37 hold the reported and the accepted sum, equal here because no accepted
  // amount was stored. Column 50 of row 64 lies outside the cleared columns and keeps its text,
  // whereas A69, below the two receipts, is emptied.
  const struct {
    int row, column;
    const char* text;
  } rows[] = {
      {63, 1, "1"},
      {63, 6, "01.03.2024"},  // stored as the pages store a date, printed as the form's dates
      {63, 11, "Ч-1"},
      {63, 16, "Кассовый чек № Ч-1 от 01.03.2024, ООО Канц\nБумага, Ручки"},
      {63, 25, "1234.5"},
      {63, 37, "1234.5"},
      {64, 1, "2"},
      {64, 6, "под объединением"},
      {64, 16, "Кассовый чек № Ч-2 от 02.03.2024, ООО Канц"},
      {64, 37, "2000"},
      {64, 50, "keep"},
      {69, 1, ""},
      {72, 38, "5"},
      {72, 41, "марта"},
      {72, 51, "24"}};
  for (const auto& c : rows) EXPECT_EQ(text(c.row, c.column), c.text) << c.row << "," << c.column;
  EXPECT_EQ(s.value(64, 5).kind, CellKind::kEmpty);  // the merge's top-left was cleared

  // openpyxl shows the stored types as well as the values: n for a number, s for text, f for a
  // formula. The day in AL72 is the text 5 and not a number, and the cells given style 1 in the
  // template still have it.
  const auto py = testing::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
left = [c.coordinate for row in ws.iter_rows() for c in row
        if isinstance(c.value, str) and "{{" in c.value]
print(left, sorted(map(str, ws.merged_cells.ranges)))
for ref in ("AJ11", "AX11", "Y63", "AK64", "A64", "D4", "A4", "AL72"):
    print(ref, ws[ref].data_type, repr(ws[ref].value), ws[ref].style_id)
)",
                                      {path_to_utf8(path)});
  ASSERT_EQ(py.status, 0) << py.output;
  // openpyxl gives a covered cell no value, so B5 does not show among the leftovers.
  EXPECT_EQ(py.output,
            "[] ['A5:B5', 'A70:A71', 'E64:F64']\n"
            "AJ11 n 3234 1\nAX11 n 50 1\nY63 n 1234.5 0\nAK64 n 2000 0\nA64 n 2 0\n"
            "D4 s '=3234' 0\n"
            "A4 f '=CONCATENATE(\"Орг: ООО \"\"Ромашка\"\" 5\", 3234, \"Иванов И.И.\")' 0\n"
            "AL72 s '5' 1\n");
}

// Refused in the user's words, with no trace: nothing went wrong.
TEST_F(TemplateExportTest, ExpectedFailuresAreRefusedWithoutATrace) {
  // No template is planted in this test. The first two refusals therefore have to come before the
  // template is looked for, and just the report with a receipt gets as far as that check.
  const std::string empty = report("1", "2024-03-05", 0, {});
  const std::string id = report("1", "2024-03-05", 0, {kPaper});
  const std::pair<Json, const char*> cases[] = {
      {"no-such-report", "Отчет не найден"},
      {empty, "Нет чеков для экспорта"},
      {id, "Шаблон не найден"},
  };
  for (const auto& [report_id, error] : cases) {
    ::testing::internal::CaptureStderr();
    // Only the refusal type is caught. The same words in a plain std::runtime_error would escape
    // the loop and fail the test, so the type is checked along with the message.
    try {
      export_to_template(RecordId(report_id));
      ADD_FAILURE() << "not refused: " << error;
    } catch (const TemplateExportRefused& e) {
      EXPECT_STREQ(e.what(), error);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << error;
  }
  EXPECT_TRUE(exported().empty());
}

TEST_F(TemplateExportTest, UnexpectedFailuresTraceAndWriteNothing) {
  // The file exists, so the lookup accepts it and the opening is what fails; a missing file would
  // be an expected refusal instead. The temporary stream closes at the end of the statement, so
  // the text is on disk before the export runs.
  std::ofstream(program_ / "template.xlsx") << "not a workbook";
  const std::string id = report("1", "2024-03-05", 0, {kPaper});
  ::testing::internal::CaptureStderr();
  const std::string broken = failure_of([&] { export_to_template(RecordId(id)); });
  const std::string trace = ::testing::internal::GetCapturedStderr();
  // The user gets the innermost message. The step that failed, открытие шаблона, is looked for in
  // the trace, which must contain the user's message as well.
  EXPECT_NE(broken.find("не является книгой Excel"), std::string::npos) << broken;
  EXPECT_NE(trace.find("открытие шаблона"), std::string::npos) << trace;
  EXPECT_NE(trace.find(broken), std::string::npos) << trace;

  // Puts a good template in place of the broken one, so that the next failure comes from the
  // amount.
  write_template("template.xlsx");
  Json huge = kPaper;
  // 1e12 is 1 000 000 000 000, one rouble above the 999 999 999 999 that the message names as the
  // limit.
  huge["total_amount"] = 1e12;
  const std::string big = report("2", "2024-03-05", 0, {huge});
  ::testing::internal::CaptureStderr();
  const std::string too_big = failure_of([&] { export_to_template(RecordId(big)); });
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(too_big.find("999 999 999 999"), std::string::npos) << too_big;
  EXPECT_TRUE(exported().empty());
}

// The user's Excel.xlsx may be made to harm: the export refuses it in words of its own and
// writes nothing, not even a temporary file.
TEST_F(TemplateExportTest, AHostileTemplateFailsTheExportWithNothingWritten) {
  const std::string id = report("1", "2024-03-05", 0, {kPaper});
  const fs::path path = program_ / "Excel.xlsx";
  const struct {
    // Writes the template afresh for its case, so nothing of the case before stays in the file.
    std::function<void()> plant;
    const char* error;
  } cases[] = {
      {[&] {
         auto parts = small_template();
         // The name is what gets refused here, as it climbs two folders up; the content is a
         // single letter.
         parts.emplace_back("../../x", "x");
         xlsx::testing::write_zip(path, parts);
       },
       "Шаблон повреждён или слишком велик: имя части «../../x» выводит из папки книги"},
      {[&] {
         xlsx::testing::write_zip(path, small_template());
         // 20 << 20 is 20 971 520 bytes. To pass a limit of 200 times they must pack into less
         // than about 105 000 bytes, which a run of zeros does easily under deflate.
         xlsx::testing::add_zero_entry(path, "xl/media/big.bin", 20 << 20);
       },
       "Шаблон повреждён или слишком велик: часть «xl/media/big.bin» сжата более чем в 200 раз"},
  };
  for (const auto& c : cases) {
    c.plant();
    ::testing::internal::CaptureStderr();
    const std::string error = failure_of([&] { export_to_template(RecordId(id), path); });
    ::testing::internal::GetCapturedStderr();
    // rfind with position 0 is a starts-with test: it gives 0 only when the message begins with
    // the expected words, and further detail may follow them.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(exported().empty()) << c.error;
  }
}

TEST_F(TemplateExportTest, RetriesWithSecondsWhenTheSaveIsRefused) {
  write_template("template.xlsx");
  // The slash and the colon each become an underscore while the space and the Cyrillic letters
  // stay, so АО/15: март appears in the file name as АО_15_ март.
  const std::string id = report("АО/15: март", "05.03.2024", 1000, {kPaper});
  // The moment is built as local time. Months count from 0, so 2 is March, and tm_isdst of -1
  // leaves daylight saving to mktime. That way the expected 20240305_1430 does not depend on the
  // machine's time zone.
  std::tm tm{};
  tm.tm_year = 2024 - 1900, tm.tm_mon = 2, tm.tm_mday = 5, tm.tm_hour = 14, tm.tm_min = 30,
  tm.tm_sec = 7, tm.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  std::vector<fs::path> attempts;
  // Both lambdas refer to locals of this test, so the hooks must not outlive it. The first save
  // throws before anything is written and the second one writes the file, as a workbook still open
  // elsewhere would behave.
  TemplateExportHooks hooks{[&] { return when; },
                            [&](const xlsx::Workbook& wb, const fs::path& path) {
                              attempts.push_back(path);
                              if (attempts.size() == 1) throw xlsx::SaveRefusedError("занят");
                              wb.save(path);
                            }};
  const fs::path saved = export_to_template(RecordId(id), std::nullopt, hooks);
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(path_to_utf8(attempts[0].filename()), "АО-1_АО_15_ март_20240305_1430.xlsx");
  EXPECT_EQ(path_to_utf8(attempts[1].filename()), "АО-1_АО_15_ март_20240305_143007.xlsx");
  EXPECT_EQ(saved, attempts[1]);

  // A second refusal is an unexpected failure; other failures are not retried.
  attempts.clear();
  // attempts was cleared just before and is not cleared again, so the count at the end covers this
  // case and the next one together.
  hooks.save = [&](const xlsx::Workbook&, const fs::path& path) {
    attempts.push_back(path);
    throw xlsx::SaveRefusedError("занят");
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(failure_of([&] { export_to_template(RecordId(id), std::nullopt, hooks); }), "занят");
  hooks.save = [&](const xlsx::Workbook&, const fs::path& path) {
    attempts.push_back(path);
    throw xlsx::XlsxError("диск полон");
  };
  EXPECT_EQ(failure_of([&] { export_to_template(RecordId(id), std::nullopt, hooks); }),
            "диск полон");
  ::testing::internal::GetCapturedStderr();
  // Two attempts belong to the refused save, one named to the minute and one with seconds, and a
  // single one to the other failure: 2 + 1 = 3.
  EXPECT_EQ(attempts.size(), 3u);
}

// A number of 300 Cyrillic letters would make a name of some 630 bytes, more than a file name
// may hold: its part of the name is shortened so that the export is saved.
TEST_F(TemplateExportTest, AVeryLongNumberIsShortenedInTheFileName) {
  write_template("template.xlsx");
  std::string number;
  // The letter takes two bytes in UTF-8, so the number alone is 600 bytes long.
  for (int i = 0; i < 300; ++i) number += "ж";
  const std::string id = report(number, "05.03.2024", 1000, {kPaper});
  const fs::path path = export_to_template(RecordId(id), std::nullopt);
  EXPECT_TRUE(fs::exists(path));
  const std::string name = path_to_utf8(path.filename());
  // size() counts bytes, as the usual file system limit of 255 does, and not letters.
  EXPECT_LE(name.size(), 255u);
  // The group is needed because std::regex over char sees the letter as two bytes, and a bare plus
  // would repeat just the second one. The match also proves that the cut fell between letters and
  // not through one.
  EXPECT_TRUE(std::regex_match(name, std::regex("АО-1_(ж)+_\\d{8}_\\d{4}\\.xlsx"))) << name;
  // Guards against cutting too much. The fixed parts take 7 bytes for the prefix, 14 for date and
  // time with their underscores and 5 for the extension, 26 in all. With 113 letters the name has
  // 252 bytes and with 114 it has 254; only these two counts meet both bounds.
  EXPECT_GT(name.size(), 250u);
}

TEST_F(TemplateExportTest, ReceiptRowsTakeItemsOrTheSupplier) {
  write_template("template.xlsx");
  const std::string fifty(50, 'x');
  Json exact = kPaper, longer = kPaper, no_supplier = kNoItems, russian = kPaper;
  // 24 + 2 for the separator + 24 makes exactly 50 characters, the longest list shown whole.
  exact["items"] = {{{"name", fifty.substr(0, 24)}}, {{"name", fifty.substr(0, 24)}}};
  // 50 + 2 + 1 makes 53 characters, over the limit, so 47 are kept and three dots bring the text
  // back to 50.
  longer["items"] = {{{"name", fifty}}, {{"name", "y"}}};
  no_supplier["supplier_name"] = nullptr;
  russian["items"] = {
      {{"name", "Ж"}}, {{"name", std::string(26, 'a')}}, {{"name", "ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ"}}};
  const std::string id =
      report(nullptr, nullptr, 0, {exact, longer, no_supplier, russian}, /*with_people=*/false);
  // A null report number cannot name the file.
  ::testing::internal::CaptureStderr();
  EXPECT_NE(failure_of([&] { export_to_template(RecordId(id)); }), "");
  ::testing::internal::GetCapturedStderr();
  // An empty number is accepted where a null one is not: the name simply has nothing between its
  // two underscores.
  store::db_update_report(RecordId(id), {{"report_number", ""}});
  const fs::path path = export_to_template(RecordId(id));
  EXPECT_TRUE(
      std::regex_match(path_to_utf8(path.filename()), std::regex("АО-1__\\d{8}_\\d{4}\\.xlsx")));
  xlsx::Workbook wb(path);
  auto& s = wb.active_sheet();
  const std::string paper = "Кассовый чек № Ч-1 от 01.03.2024, ООО Канц\n";
  EXPECT_EQ(s.value(63, 16).text, paper + fifty.substr(0, 24) + ", " + fifty.substr(0, 24));
  EXPECT_EQ(s.value(64, 16).text, paper + fifty.substr(0, 47) + "...");
  // Without items and supplier: the document alone.
  EXPECT_EQ(s.value(65, 16).text, "Кассовый чек № Ч-2 от 02.03.2024");
  // The limit counts letters, not bytes. Ж, 26 Latin letters and two separators take 1 + 2 + 26 +
  // 2 = 31 of the 47 kept, which leaves 16 letters of the last name. Counting bytes would cut
  // earlier, perhaps in the middle of a letter.
  EXPECT_EQ(s.value(66, 16).text, paper + "Ж, " + std::string(26, 'a') + ", ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ...");
  // No employee, no company, no date: their placeholders are empty, the date cells kept.
  EXPECT_EQ(s.value(3, 1).text, ", , , , Канцтовары");
  EXPECT_EQ(s.value(16, 39).text, "д");
  EXPECT_EQ(s.value(72, 38).text, "д");
}

// The items as stored, of the plain shape the program writes or not: the row shows the same
// names either way, and a name that is not text fails the export alike.
TEST_F(TemplateExportTest, ReceiptItemsReadTheSameWhateverTheirStoredShape) {
  write_template("template.xlsx");
  // An element without a name still takes its place in the list: a missing name gives "Бумага, "
  // with the separator at the end, and an element that is not an object gives ", Ручки". A name
  // that is present but is a number or null fails the export, and the message quotes the value.
  const struct {
    const char* items_json;
    const char* text;  // null: the export fails with `failure`
    const char* failure;
  } cases[] = {
      {R"([{"name":"Бумага","qty":2},{"price":3}])", "Бумага, ", nullptr},
      {R"([{"name":"Бумага","extra":{"nested":[1]}},{"name":"Ручки"}])", "Бумага, Ручки", nullptr},
      {R"(["Бумага",{"name":"Ручки"}])", ", Ручки", nullptr},
      {"[]", "", nullptr},
      {R"([{"name":5}])", nullptr, "Название позиции чека не является текстом: 5"},
      {R"([{"name":"Бумага","x":1},{"name":null,"y":{}}])", nullptr,
       "Название позиции чека не является текстом: null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items_json);
    const std::string id = report("7", "2024-03-05", 0, {kPaper}, /*with_people=*/false);
    {
      // The column is set by SQL, so that shapes the store's functions might not produce arrive
      // exactly as spelled. The inner block closes the statement and the connection before the
      // export reads the receipt.
      store::Connection db;
      store::Statement update(db, "UPDATE receipts SET items_json = ? WHERE report_id = ?");
      // Json built from a C string is a JSON string and not a parsed document, so the column
      // receives the characters of the case themselves.
      update.bind(1, Json(c.items_json)).bind(2, id).run();
    }
    if (!c.text) {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(failure_of([&] { export_to_template(RecordId(id)); }), c.failure);
      ::testing::internal::GetCapturedStderr();
      continue;
    }
    xlsx::Workbook wb(export_to_template(RecordId(id)));
    const std::string line = "Кассовый чек № Ч-1 от 01.03.2024, ООО Канц";
    // `*c.text` looks at the first character: for an empty list there are no names, and the line
    // must then end without a break.
    EXPECT_EQ(wb.active_sheet().value(63, 16).text, *c.text ? line + "\n" + c.text : line);
    // The cases share the number 7, so exports made within one minute have the same file name.
    // Removing the file keeps one case out of the way of the next.
    for (const auto& file : exported()) fs::remove(file);
  }
}

TEST_F(TemplateExportTest, TheBytesExportPrefersExcelXlsxAndKeepsTheFile) {
  write_template("template.xlsx");
  auto parts = small_template();
  // Index 4 is taken to be the worksheet, the part that holds the word top of A5, and so follows
  // the order in which workbook_parts lists its parts. If the word were not found, replace would
  // throw std::out_of_range and change nothing.
  parts[4].second.replace(parts[4].second.find("top"), 3, "из Excel.xlsx");
  xlsx::testing::write_zip(program_ / "Excel.xlsx", parts);
  const std::string id = report("7", "2024-03-05", 0, {kPaper});
  const SavedTemplateExport saved = export_template_with_bytes(RecordId(id));
  EXPECT_EQ(saved.path.parent_path(), downloads_);
  // The bytes returned must equal the file left on disk, so what the page receives and what the
  // folder holds are the same export.
  EXPECT_EQ(saved.bytes, testing::read_file(saved.path));
  EXPECT_EQ(xlsx::Workbook(saved.path).active_sheet().value(5, 1).text, "из Excel.xlsx");
  EXPECT_EQ(failure_of([] { export_template_with_bytes(RecordId("missing")); }), "Отчет не найден");
}

// A template of the program's own placeholders: each in longer text, the money ones alone in
// styled cells (to become numbers), in a formula's literal and outside it, and a text that
// only looks like a placeholder.
xlsx::testing::Parts own_placeholders_template() {
  xlsx::testing::WorkbookLayout layout;
  // E2 differs from a lone placeholder by one leading space, which is enough to make it text
  // instead of a number. C2 has no style, unlike its neighbours, so the results show that a number
  // cell keeps the style it had, the default one included.
  layout.sheet_data =
      "<row r=\"1\">" +
      inline_cell("A1",
                  "{{OVERSPEND}}|{{BALANCE}}|{{COMPANY_OKPO}}|{{RECEIPT_COUNT}}|"
                  "{{TOTAL_WORDS_CAP}}|{{EMPLOYEE_SHORT_NAME}}|{{EMPLOYEE_NAME}}|{{UNKNOWN}}") +
      inline_cell("B1", "{{ADVANCE_SUM}}|{{TOTAL_SUM}} руб.|{{BALANCE_SUM}}|{{OVERSPEND_SUM}}") +
      "</row><row r=\"2\">" + inline_cell("A2", "{{ADVANCE_SUM}}", 1) +
      inline_cell("B2", "{{TOTAL_SUM}}", 1) + inline_cell("C2", "{{BALANCE_SUM}}") +
      inline_cell("D2", "{{OVERSPEND_SUM}}", 1) + inline_cell("E2", " {{TOTAL_SUM}}") +
      "</row><row r=\"3\"><c r=\"A3\" t=\"str\"><f>CONCATENATE(\"Итого {{TOTAL_SUM}}\", "
      "{{TOTAL_SUM}}, {{OVERSPEND}})</f><v>x</v></c></row>";
  return xlsx::testing::workbook_parts(layout);
}

// Sets the column directly, so an empty string can be stored as well as an account. Both handles
// close on return, the statement before its connection, ahead of the export that follows.
void set_debit_account(const std::string& receipt_id, const Json& account) {
  store::Connection db;
  store::Statement update(db, "UPDATE receipts SET debit_account = ? WHERE id = ?");
  update.bind(1, account).bind(2, receipt_id).run();
}

TEST_F(TemplateExportTest, TheProgramsOwnPlaceholders) {
  xlsx::testing::write_zip(program_ / "template.xlsx", own_placeholders_template());
  // A difference between advance and total shows on one side and the other side is a plain 0. A
  // sum is written with grouping and two decimals in text and in a formula's literal, as 5 311,00,
  // but as the number 5311.0 where it stands bare in a formula.
  const struct {
    double advance;
    std::vector<double> totals;
    const char* own_text;  // A1 up to the employee's names
    const char* sums_text;
    const char* total_text;
    double advance_sum, total_sum, balance_sum, overspend_sum;
    const char* formula;
  } cases[] = {
      // Overspent: 5 311,00 spent of an advance of 5 000,00.
      {5000,
       {3478, 1833},
       "311.0|0|12345678|2|Пять тысяч триста одиннадцать",
       "5 000,00|5 311,00 руб.|0,00|311,00",
       "5 311,00",
       5000,
       5311,
       0,
       311,
       "CONCATENATE(\"Итого 5 311,00\", 5311.0, 311.0)"},
      // A balance is left.
      {5000,
       {1234.5, 2000},
       "0|1765.5|12345678|2|Три тысячи двести тридцать четыре",
       "5 000,00|3 234,50 руб.|1 765,50|0,00",
       "3 234,50",
       5000,
       3234.5,
       1765.5,
       0,
       "CONCATENATE(\"Итого 3 234,50\", 3234.5, 0)"},
      // The double total lies just below 115 and the balance is a trace: the sums are whole
      // kopecks.
      {115,
       {34.51, 39.69, 40.80},
       "0|1.4210854715202004e-14|12345678|3|Сто пятнадцать",
       "115,00|115,00 руб.|0,00|0,00",
       "115,00",
       115,
       115,
       0,
       0,
       "CONCATENATE(\"Итого 115,00\", 115.0, 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own_text);
    std::vector<Json> receipts;
    for (double total : c.totals) {
      receipts.push_back({{"total_amount", total}, {"items", Json::array()}});
    }
    const std::string id = report("1", "2024-03-05", c.advance, receipts);
    store::db_save_company({{"okpo", "12345678"}});
    const fs::path path = export_to_template(RecordId(id));
    // float() evens out the whole numbers, which openpyxl may return as int, so that 5311 and
    // 5311.0 print alike and match python_float_repr on the C++ side.
    const auto py = testing::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for ref in ("A1", "B1", "E2", "A3"):
    print(ws[ref].data_type, ws[ref].value)
for ref in ("A2", "B2", "C2", "D2"):
    print(ws[ref].data_type, repr(float(ws[ref].value)), ws[ref].style_id)
)",
                                        {path_to_utf8(path)});
    ASSERT_EQ(py.status, 0) << py.output;
    const auto repr = [](double v) { return python_float_repr(v); };
    // The short name is set anew with a space between the initials, turning Иванов И.И. into
    // Иванов И. И., while the full name stays as stored and {{UNKNOWN}} is left standing.
    EXPECT_EQ(py.output, std::string("s ") + c.own_text +
                             "|Иванов И. И.|Иванов И.И.|{{UNKNOWN}}\n"
                             "s " +
                             c.sums_text + "\n" +
                             // Not the placeholder alone: written into the text.
                             "s  " + c.total_text + "\n" + "f =" + c.formula + "\n" +
                             // Alone: a number, the cell's style kept.
                             "n " + repr(c.advance_sum) + " 1\n" + "n " + repr(c.total_sum) +
                             " 1\n" + "n " + repr(c.balance_sum) + " 0\n" + "n " +
                             repr(c.overspend_sum) + " 1\n");
  }
}

TEST_F(TemplateExportTest, ADebitAccountGoesIntoItsReceiptsRow) {
  write_template("template.xlsx");
  const std::string id = report("1", "2024-03-05", 0, {});
  // The three receipts land on rows 63, 64 and 65 in the order they are added: one with an
  // account, one never given any, and one whose account is an empty string.
  const std::string with_account = store::db_add_receipt(RecordId(id), kPaper);
  const std::string without = store::db_add_receipt(RecordId(id), kNoItems);
  const std::string emptied = store::db_add_receipt(RecordId(id), kPaper);
  set_debit_account(with_account, "26");
  set_debit_account(emptied, "");
  xlsx::Workbook wb(export_to_template(RecordId(id)));
  auto& s = wb.active_sheet();
  // Column 49 is AW. The account is stored as text although it consists of digits, and an empty
  // account leaves the cell empty just as a missing one does, not filled with empty text.
  EXPECT_EQ(s.value(63, 49).kind, CellKind::kText);
  EXPECT_EQ(s.value(63, 49).text, "26");
  EXPECT_EQ(s.value(64, 49).kind, CellKind::kEmpty);
  EXPECT_EQ(s.value(65, 49).kind, CellKind::kEmpty);
}

// The entry block of a user's template: its size is the largest line number among its
// placeholders; accounts beyond it go to "прочие" on its last line, a sum alone in its cell is a
// number, a line without an account is left empty, and nothing posted leaves the block blank.
TEST_F(TemplateExportTest, TheEntryFillsAUsersBlockOfItsSize) {
  xlsx::testing::WorkbookLayout layout;
  layout.sheet_data = "<row r=\"1\">" + inline_cell("A1", "{{ENTRY_DEBIT_1}}") +
                      inline_cell("B1", "{{ENTRY_SUM_1}}", 1) + "</row><row r=\"2\">" +
                      inline_cell("A2", "{{ENTRY_DEBIT_2}}") +
                      inline_cell("B2", "{{ENTRY_SUM_2}}", 1) + "</row><row r=\"3\">" +
                      inline_cell("A3", "{{ENTRY_CREDIT}}") +
                      inline_cell("B3", "{{ENTRY_TOTAL}}", 1) +
                      inline_cell("C3", "Кт {{ENTRY_CREDIT}} {{ENTRY_TOTAL}}") + "</row>";
  xlsx::testing::write_zip(program_ / "template.xlsx", xlsx::testing::workbook_parts(layout));
  // A null accepted amount means that the whole total is accepted, whereas 0 means the receipt was
  // refused and posts nothing.
  struct Posted {
    double total;
    Json accepted;
    Json account;
  };
  // In the first case 26 gets 100 + 50 = 150, because " 26 " with its spaces is the same account
  // and 50 of the 80 is accepted. Accounts 44 and 20 no longer fit into two lines, so their 30 +
  // 20 = 50 go to прочие, and the total is 200.
  const struct {
    const char* what;
    std::vector<Posted> receipts;
    Json default_debit;
    const char* cells;  // A1 B1 A2 B2 A3 B3 C3 as openpyxl reads them: a sum cell emptied
                        // is None, an account's text cell empty text
  } cases[] = {
      {"three accounts on two lines",
       {{100, nullptr, "26"}, {80, 50, " 26 "}, {30, nullptr, "44"}, {20, nullptr, "20"}},
       nullptr,
       "26|150|прочие|50|71.01|200|Кт 71.01 200,00"},
      {"the default account, a refused receipt and one left unposted",
       {{100, nullptr, nullptr}, {40, 0, "44"}},
       "20",
       "20|100||None|71.01|100|Кт 71.01 100,00"},
      {"nothing posted",
       {{100, nullptr, nullptr}, {40, 0, "44"}},
       nullptr,
       "|None||None||None|Кт  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = report("1", "2024-03-05", 0, {});
    // Saved anew for each case, null included: the last case expects nothing posted and would fail
    // if the default account 20 of the case before it remained.
    store::db_save_company({{"default_debit_account", c.default_debit}});
    for (const Posted& p : c.receipts) {
      const std::string receipt = store::db_add_receipt(RecordId(id), {{"total_amount", p.total}});
      store::db_update_receipt(RecordId(receipt),
                               {{"accepted_amount", p.accepted}, {"debit_account", p.account}});
    }
    const fs::path path = export_to_template(RecordId(id));
    const auto py = testing::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print("|".join(str(ws[r].value) for r in ("A1", "B1", "A2", "B2", "A3", "B3", "C3")))
)",
                                        {path_to_utf8(path)});
    ASSERT_EQ(py.status, 0) << py.output;
    EXPECT_EQ(py.output, std::string(c.cells) + "\n");
  }
}

// The shipped template, as the build puts it into the program folder.
class ShippedTemplateTest : public TemplateExportTest {
 protected:
  // The skip has to come before the base setup and the copy, as there is nothing to copy without a
  // built template. GTEST_SKIP returns from this function, and a skip during setup keeps the test
  // body from running.
  void SetUp() override {
    const auto dist = platform::process_variable("AVANS_DIST_DIR");
    shipped_ = path_from_utf8(dist.value_or("")) / "template.xlsx";
    if (!fs::exists(shipped_)) GTEST_SKIP() << "the shipped template is not built";
    TemplateExportTest::SetUp();
    // Copied after the base setup, which creates the program folder. The tests keep the shipped
    // file itself to compare the export with.
    fs::copy_file(shipped_, program_ / "template.xlsx");
  }

  // The receipts differ in their numbers, Ч-1 onwards, so the last row of the table can be told
  // from its neighbours.
  fs::path export_receipts(int count) {
    std::vector<Json> receipts;
    for (int i = 0; i < count; ++i) {
      Json r = kPaper;
      r["receipt_number"] = "Ч-" + std::to_string(i + 1);
      receipts.push_back(r);
    }
    const std::string id = report("12/2024", "2024-03-05", 5000, receipts);
    return export_to_template(RecordId(id));
  }

  fs::path shipped_;
};

// Takes the shipped template, the export, the number of rows inserted and the number of receipts.
// Differences are printed only where found, so an export that kept the form yields just the
// closing summary lines. Receipt n stands on row 62 + n, the table starting at 63, and the
// tear-off date is on row 83 plus the shift.
const char kTearOffAndBelow[] = R"(
import sys, openpyxl
shift = int(sys.argv[3])
a = openpyxl.load_workbook(sys.argv[1]).active
b = openpyxl.load_workbook(sys.argv[2]).active
dates = {(83, 38), (83, 41), (83, 51)}
# Every form line below the table moved down by the inserted rows, with its styles; only the
# placeholders and the tear-off date changed.
for row in a.iter_rows(min_row=78, max_row=a.max_row):
    for ca in row:
        cb = b.cell(row=ca.row + shift, column=ca.column)
        filled = (ca.row, ca.column) in dates or (isinstance(ca.value, str) and "{{" in ca.value)
        if not filled and ca.value != cb.value:
            print("value", ca.coordinate, repr(ca.value), repr(cb.value))
        if ca.style_id != cb.style_id:
            print("style", ca.coordinate, ca.style_id, cb.style_id)
    if a.row_dimensions[ca.row].height != b.row_dimensions[ca.row + shift].height:
        print("height", ca.row)
below = lambda ws, first: sorted((r.min_row, r.min_col, r.max_row, r.max_col)
                                 for r in ws.merged_cells.ranges if r.min_row >= first)
if [(r + shift, c, r2 + shift, c2) for r, c, r2, c2 in below(a, 78)] != below(b, 78 + shift):
    print("merges below the table differ")
print("tear-off", [b.cell(row=83 + shift, column=c).value for c in (1, 38, 41, 51)][1:])
print("label", b.cell(row=83 + shift, column=1).value.startswith("Расписка"))
print("print area", b.print_area)
print("last receipt", b.cell(row=62 + int(sys.argv[4]), column=1).value,
      b.cell(row=62 + int(sys.argv[4]), column=11).value)
left = [c.coordinate for row in b.iter_rows() for c in row
        if isinstance(c.value, str) and "{{" in c.value]
print("placeholders left", left)
)";

TEST_F(ShippedTemplateTest, FillsAShortReport) {
  const fs::path path = export_receipts(3);
  xlsx::Workbook wb(path);
  auto& s = wb.active_sheet();
  EXPECT_EQ(s.value(11, 36).kind, CellKind::kNumber);
  EXPECT_EQ(s.value(11, 36).text, "3703");  // three receipts of 1234.50
  EXPECT_EQ(s.value(11, 50).text, "50");
  EXPECT_EQ(s.value(16, 39).text, "5");
  EXPECT_EQ(s.value(65, 11).text, "Ч-3");
  EXPECT_EQ(s.value(65, 25).number, 1234.5);
  // The shift is 0 because the table's rows 63 to 77 give 15 places, and 3 receipts with 5 spare
  // rows need 8 of them.
  const auto py =
      testing::run_python(kTearOffAndBelow, {path_to_utf8(shipped_), path_to_utf8(path), "0", "3"});
  ASSERT_EQ(py.status, 0) << py.output;
  EXPECT_NE(py.output.find("tear-off ['5', 'марта', '24']\nlabel True\n"), std::string::npos)
      << py.output;
  EXPECT_NE(py.output.find("last receipt 3 Ч-3\nplaceholders left []\n"), std::string::npos)
      << py.output;
  // The script prints this word when a cell below the table changed without being a placeholder or
  // part of the tear-off date.
  EXPECT_EQ(py.output.find("value"), std::string::npos) << py.output;
}

// The report of an advance of 5 000,00 that spent 5 311,00: every amount of the form is a
// number in the money format, the head approves the sum accepted (all of it here), and the
// program's own placeholders are filled where the form asks for them.
TEST_F(ShippedTemplateTest, AnOverspentReportAsAnotherProgramReadsIt) {
  Json first = kPaper, second = kNoItems;
  first["total_amount"] = 3478;
  second["total_amount"] = 1833;
  const std::string id = report("15/2024", "2024-03-05", 5000, {first, second});
  // Has to follow report(), which saves a company and an employee of its own; these calls then set
  // the values this test looks for.
  store::db_save_company({{"name", "ООО Ромашка"}, {"okpo", "12345678"}});
  // report() returns the report's id alone, so the employee is reached through the stored report.
  store::db_update_employee(RecordId(store::db_get_report(RecordId(id))["employee_id"]),
                            {{"full_name", "Иванов Иван Иванович"}});
  const Json cells = openpyxl_readback(export_to_template(RecordId(id)))["cells"];
  // U33 less U32 gives the overspend, 5311 - 5000 = 311, in U35, while the balance in U34 is a
  // real 0 and not a blank. The kopecks in AX11 are the number 0 as well; its format 00 is what
  // shows two digits.
  const struct {
    const char* ref;
    double value;
    const char* format;
  } amounts[] = {
      {"AJ11", 5311, "#,##0"},   {"AX11", 0, "00"},          {"U30", 5000, "#,##0.00"},
      {"U32", 5000, "#,##0.00"}, {"U33", 5311, "#,##0.00"},  {"U34", 0, "#,##0.00"},
      {"U35", 311, "#,##0.00"},  {"Y63", 3478, "#,##0.00"},  {"AK64", 1833, "#,##0.00"},
      {"Y78", 5311, "#,##0.00"}, {"AK78", 5311, "#,##0.00"},
  };
  for (const auto& a : amounts) {
    // Asserted first, so that a missing cell ends the test with its reference and is not looked
    // up.
    ASSERT_TRUE(cells.contains(a.ref)) << a.ref;
    EXPECT_EQ(cells[a.ref]["type"], "n") << a.ref;
    EXPECT_EQ(cells[a.ref]["value"].get<double>(), a.value) << a.ref;
    EXPECT_EQ(cells[a.ref]["number_format"], a.format) << a.ref;
  }
  // The receipt count is text here, unlike the amounts. M83 takes the full name, while M19 and Z80
  // take the surname with initials.
  const struct {
    const char* ref;
    const char* text;
  } texts[] = {
      {"BB6", "12345678"},
      {"I37", "2"},
      {"M86", "2"},
      {"Q39", "Пять тысяч триста одиннадцать руб. 0 коп."},
      {"Q41", "(5 311,00 руб.)"},
      {"E84", "Пять тысяч триста одиннадцать руб. 0 коп."},
      {"M19", "Иванов И. И."},
      {"Z80", "Иванов И. И."},
      {"M83", "Иванов Иван Иванович"},
  };
  for (const auto& t : texts) {
    ASSERT_TRUE(cells.contains(t.ref)) << t.ref;
    EXPECT_EQ(cells[t.ref]["value"], t.text) << t.ref;
  }
}

// Accounts 26 (100 + 50) and 44 (30), the second receipt of 80 accepted at 50: the entry's
// lines, the approved sum on row 11 and the checked sum are the 180 accepted, "Израсходовано"
// stays the 210 reported, and each receipt row shows column 5 reported against column 7
// accepted.
TEST_F(ShippedTemplateTest, TheEntryAndTheAcceptedSums) {
  const std::string id = report("15/2024", "2024-03-05", 200, {});
  const struct {
    double total;
    Json accepted;
    const char* account;
  } receipts[] = {{100, nullptr, "26"}, {80, 50, "26"}, {30, nullptr, "44"}};
  for (const auto& r : receipts) {
    Json receipt = kNoItems;
    receipt["total_amount"] = r.total;
    const std::string stored = store::db_add_receipt(RecordId(id), receipt);
    store::db_update_receipt(RecordId(stored),
                             {{"accepted_amount", r.accepted}, {"debit_account", r.account}});
  }
  const Json cells = openpyxl_readback(export_to_template(RecordId(id)))["cells"];
  // The overspend in U35 is measured against the reported sum, 210 - 200 = 10, though only 180 was
  // accepted. The two sums also part in the words: Q39 and Q41 state the accepted 180, E84 on the
  // tear-off the reported 210.
  const struct {
    const char* ref;
    Json value;
  } expected[] = {
      {"AD28", "26"},
      {"AL28", 150},
      {"AD29", "44"},
      {"AL29", 30},
      {"AT28", "71.01"},
      {"BA28", 180},
      {"AJ11", 180},
      {"AX11", 0},
      {"U33", 210},
      {"U35", 10},
      {"Y63", 100},
      {"AK63", 100},
      {"Y64", 80},
      {"AK64", 50},
      {"Y65", 30},
      {"AK65", 30},
      {"Y78", 210},
      {"AK78", 180},
      {"Q41", "(180,00 руб.)"},
      {"Q39", "Сто восемьдесят руб. 0 коп."},
      {"E84", "Двести десять руб. 0 коп."},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.ref);
    ASSERT_TRUE(cells.contains(e.ref));
    EXPECT_EQ(cells[e.ref]["value"], e.value);
    // The type is checked for the sums alone, since the accounts, such as 26 in AD28, are expected
    // as text.
    if (e.value.is_number()) {
      EXPECT_EQ(cells[e.ref]["type"], "n");
    }
  }
  // The lines beyond the accounts are left blank: no text, and no number in the sum cells.
  for (const char* blank : {"AD30", "AL30", "AT29", "BA29", "AD35", "AL35"}) {
    // A blank cell may be absent from what is read back or be there with empty text; a 0 in a sum
    // cell would fail.
    EXPECT_TRUE(!cells.contains(blank) || cells[blank]["value"] == "") << blank;
  }
}

TEST_F(ShippedTemplateTest, ALongReportKeepsTheTearOffAndEveryLineBelowTheTable) {
  const fs::path path = export_receipts(40);
  // 40 receipts and 5 spare rows need rows 63-107; the table ends at 77, so 30 rows come in.
  const int shift = 30;
  xlsx::Workbook wb(path);
  // The named range has to grow with the table, from row 77 to row 107, so that it still covers
  // the last receipt, which stands on row 62 + 40 = 102.
  EXPECT_EQ(wb.defined_range("receipt_rows")->range.last.row, 77 + shift);
  const auto py = testing::run_python(
      kTearOffAndBelow, {path_to_utf8(shipped_), path_to_utf8(path), std::to_string(shift), "40"});
  ASSERT_EQ(py.status, 0) << py.output;
  // The whole output is compared, so a single line about a changed value, style, height or merge
  // below the table fails the test.
  EXPECT_EQ(py.output,
            "tear-off ['5', 'марта', '24']\nlabel True\nprint area ['$A$1:$BH$118']\n"
            "last receipt 40 Ч-40\nplaceholders left []\n");
}

}  // namespace
}  // namespace avans::exports
