/*
 * Runs the export end to end: reports and receipts are stored in a real database, py_export_excel
 * turns them into a workbook, and the tests check the returned envelope, the file's path and the
 * cells read back from it. The fixture steers where everything lands through process-wide state,
 * namely the program folder and the HOME and XDG_CONFIG_HOME variables that export_folder reads on
 * each call. That state must be in place before the first record is stored, and the environment is
 * put back after each test.
 */
#include "export/reverse_sheet.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "common/program_paths.h"
#include "export/openpyxl_readback.h"
#include "store/database.h"
#include "store/reports.h"

namespace avans {
namespace {
namespace fs = std::filesystem;

// A fresh program folder with its database and a fresh home folder holding Downloads, so the
// export lands where the test looks and never in a real user's folders.
class PyExportExcelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "py_export_excel_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "program");
    downloads_ = root_ / "home" / "Downloads";
    fs::create_directories(downloads_);
    // Must precede init_db, so that the database is created under the temporary program folder.
    set_program_folder(root_ / "program");
    init_db();
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* home = getenv("HOME")) old_home_ = home;
    setenv("HOME", (root_ / "home").c_str(), 1);
    if (const char* config = getenv("XDG_CONFIG_HOME")) old_config_ = config;
    // With this unset, export_folder looks for user-dirs.dirs under the temporary home's .config,
    // finds none and goes on to Downloads.
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    setenv("HOME", old_home_.c_str(), 1);
    if (!old_config_.empty()) setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    fs::remove_all(root_);
  }

  // Lists every entry, so a temporary file left beside the workbook would fail the comparisons
  // too.
  std::vector<std::string> downloads() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(downloads_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  static std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
  }

  fs::path root_, downloads_;
  std::string old_home_, old_config_;
};

Json receipt(Json items, Json total) {
  return Json{{"receipt_number", "0042"},       {"receipt_date", "05.03.2024"},
              {"supplier_name", "ООО Ромашка"}, {"inn", "7700000000"},
              {"total_amount", total},          {"items", items}};
}

TEST_F(PyExportExcelTest, SavesTheSheetInTheExportFolder) {
  const std::string id = db_create_report("12/2024", "2024-03-05");
  // The items add up to 180.75 while the receipt's total is 100, so the sheet's total shows which
  // of the two is summed.
  db_add_receipt(id, receipt(Json::array({{{"name", "Бумага"}, {"amount", 30}},
                                          {{"name", "Ручки"}, {"amount", "150.75"}}}),
                             100));
  db_add_receipt(id, receipt(Json::array(), 20));

  const Json result = py_export_excel(id);
  const fs::path expected = downloads_ / ("Авансовый_отчет_12_2024_" + today() + ".xlsx");
  EXPECT_EQ(result, (Json{{"success", true}, {"path", expected.string()}}));
  const Json view = openpyxl_readback(expected);
  EXPECT_EQ(view["cells"]["D4"]["value"], "Бумага");
  EXPECT_EQ(view["cells"]["E5"]["value"], 150.75);  // text from the record, written as a number
  EXPECT_EQ(view["cells"]["E5"]["type"], "n");
  // Column A numbers receipts, not lines: the first receipt's two items fill rows 4 and 5, and the
  // second receipt starts at row 6.
  EXPECT_EQ(view["cells"]["A6"]["value"], 2);
  EXPECT_EQ(view["cells"]["D6"]["value"], "ООО Ромашка");
  // The receipt totals, 100 + 20, not the sum of the lines above.
  EXPECT_EQ(view["cells"]["E7"]["value"], 120);

  // The same report again on the same day replaces the file.
  EXPECT_EQ(py_export_excel(id)["success"], true);
  EXPECT_EQ(downloads(), std::vector<std::string>{expected.filename().string()});
}

TEST_F(PyExportExcelTest, NamesTheFileOfAReportWithoutANumber) {
  for (const Json& number : {Json(""), Json()}) {
    const std::string id = db_create_report(number, "2024-03-05");
    db_add_receipt(id, receipt(Json::array(), 1));
    EXPECT_EQ(py_export_excel(id)["path"],
              (downloads_ / ("Авансовый_отчет__" + today() + ".xlsx")).string())
        << number.dump();
  }
}

TEST_F(PyExportExcelTest, RefusesWithoutWritingAnything) {
  const std::string empty_report = db_create_report("1", "2024-03-05");
  const std::string bad_amount = db_create_report("2", "2024-03-05");
  db_add_receipt(bad_amount, receipt(Json::array(), 5));
  // A null amount is refused, whereas an item without the key would count as 0. The valid receipt
  // before it shows that the message gives the failing receipt's position.
  db_add_receipt(bad_amount, receipt(Json::array({{{"name", "x"}, {"amount", nullptr}}}), 5));
  struct Case {
    Json report_id;
    const char* error;
  } cases[] = {
      {"00000000000000000000000000000000", "Отчет не найден"},
      {empty_report, "Нет чеков для экспорта"},
      {bad_amount, "Чек 2, позиция 1: сумма не является числом: null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(py_export_excel(c.report_id), (Json{{"success", false}, {"error", c.error}}))
        << c.report_id;
  }
  EXPECT_TRUE(downloads().empty());
}

TEST_F(PyExportExcelTest, FallsBackToTheProgramFolder) {
  // Removes the last download folder export_folder could find, leaving it only base_dir.
  fs::remove(downloads_);
  const std::string id = db_create_report("7", "2024-03-05");
  db_add_receipt(id, receipt(Json::array(), 1));
  EXPECT_EQ(py_export_excel(id)["path"],
            (program_paths().base_dir / ("Авансовый_отчет_7_" + today() + ".xlsx")).string());
}

}  // namespace
}  // namespace avans
