#include "shell/operations/export_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/scratch_user.h"
#include "xlsx/xlsx_test_fixture.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

// A user whose program folder holds a one-cell template, and three reports: one with a
// receipt, one without, one whose receipt the reverse sheet refuses.
class ExportAnswers : public avans::testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    fs::create_directories(home() / "Downloads");
    store::init_db();
    full_ = store::db_create_report("7", "2024-03-05");
    store::db_add_receipt(RecordId(full_),
                          {{"supplier_name", "ООО «Ромашка»"}, {"total_amount", 100}});
    empty_ = store::db_create_report("8", "2024-03-05");
    bad_ = store::db_create_report("9", "2024-03-05");
    store::db_add_receipt(RecordId(bad_),
                          {{"total_amount", 5}, {"items", {{{"name", "x"}, {"amount", nullptr}}}}});
  }

  void write_template(const std::string& name) {
    xlsx::testing::WorkbookLayout layout;
    layout.sheet_data =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>{{REPORT_NUMBER}}</t>"
        "</is></c></row>";
    xlsx::testing::write_zip(program_folder() / name, xlsx::testing::workbook_parts(layout));
  }

  std::string full_, empty_, bad_;
};

Json failure(const std::string& error) { return {{"success", false}, {"error", error}}; }

// Every failure is the envelope alone, byte for byte, and saves nothing; ids of every JSON kind
// reach the store as the page sent them.
TEST_F(ExportAnswers, FailuresAreTheEnvelopeAlone) {
  const std::string none = "Отчет не найден";
  const std::string refused = "Значение поля «report_id» нельзя сохранить в базе данных: ";
  struct Case {
    Json id;
    std::string error;
  } cases[] = {
      {"00000000000000000000000000000000", none},
      {"", none},
      {7, none},
      {nullptr, none},
      {true, none},
      {Json::object({{"id", "x"}}), refused + "объект вместо текста, числа или null"},
      {Json::array({"x"}), refused + "список вместо текста, числа или null"},
      {empty_, "Нет чеков для экспорта"},
  };
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    EXPECT_EQ(py_export_template(c.id).dump(), failure(c.error).dump()) << c.id;
    EXPECT_EQ(py_export_excel(c.id).dump(), failure(c.error).dump()) << c.id;
  }
  // No template in the program folder: only the template export needs one.
  EXPECT_EQ(py_export_template(full_).dump(), failure("Шаблон не найден").dump());
  EXPECT_EQ(py_export_excel(bad_).dump(),
            failure("Чек 1, позиция 1: сумма не является числом: null").dump());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_empty(home() / "Downloads"));
}

// A success names the saved file in its keys' fixed order; the template's answer carries the
// bytes as saved. The folder is Downloads, whatever the system's separator.
TEST_F(ExportAnswers, SuccessesNameTheSavedFile) {
  write_template("Excel.xlsx");
  const Json done = py_export_template(full_);
  ASSERT_EQ(done["success"], true) << done;
  const std::string path = done["path"].get<std::string>();
  EXPECT_TRUE(
      std::regex_match(path, std::regex(".*[/\\\\]Downloads[/\\\\]АО-1_7_\\d{8}_\\d{4}\\.xlsx")))
      << path;
  const Json expected = {
      {"success", true},
      {"file_data", base64_encode(avans::testing::read_file(path_from_utf8(path)))},
      {"file_name", path_to_utf8(path_from_utf8(path).filename())},
      {"path", path}};
  EXPECT_EQ(done.dump(), expected.dump());

  const Json sheet = py_export_excel(full_);
  ASSERT_EQ(sheet["success"], true) << sheet;
  const std::string sheet_path = sheet["path"].get<std::string>();
  EXPECT_TRUE(std::regex_match(
      sheet_path, std::regex(".*[/\\\\]Downloads[/\\\\]Авансовый_отчет_7_\\d{8}\\.xlsx")))
      << sheet_path;
  EXPECT_EQ(sheet.dump(), (Json{{"success", true}, {"path", sheet_path}}).dump());
}

// The register answers as the reverse sheet does; the entry's answer carries the sums the page
// shows. Both tell a missing report apart.
TEST_F(ExportAnswers, TheRegisterAndTheEntry) {
  const Json saved = py_export_register(full_);
  ASSERT_EQ(saved["success"], true) << saved;
  const std::string path = saved["path"].get<std::string>();
  EXPECT_TRUE(std::regex_match(
      path, std::regex(".*[/\\\\]Downloads[/\\\\]Реестр_документов_7_\\d{8}_\\d{4}\\.xlsx")))
      << path;
  EXPECT_EQ(saved.dump(), (Json{{"success", true}, {"path", path}}).dump());
  EXPECT_EQ(py_export_register(empty_), failure("Нет чеков для экспорта"));

  const Json entry = py_get_report_entry(full_);
  EXPECT_EQ(entry.dump(), Json::parse(R"({"success": true, "entry": {"lines": [],
      "credit_account": "71.01", "total": 0.0, "unposted": 100.0, "reported": 100.0,
      "accepted": 100.0, "not_accepted": 0.0}})")
                              .dump());
  EXPECT_EQ(py_get_report_entry("00000000000000000000000000000000"), failure("Отчет не найден"));
  EXPECT_EQ(py_get_report_entry(bad_)["success"], true);
}

// Every saved file is remembered: opening goes as far as the opener, xdg-open, which this
// PATH lacks.
TEST_F(ExportAnswers, SavedFilesMayBeOpened) {
  write_template("Excel.xlsx");
  const Json done = py_export_template(full_);
  const Json sheet = py_export_excel(full_);
  const Json listed = py_export_register(full_);
  ASSERT_EQ(done["success"], true) << done;
  ASSERT_EQ(sheet["success"], true) << sheet;
  ASSERT_EQ(listed["success"], true) << listed;
  const avans::testing::ScopedEnv no_opener("PATH", path_to_utf8(home() / "empty"));
  for (const std::string& saved :
       {done["path"].get<std::string>(), sheet["path"].get<std::string>(),
        listed["path"].get<std::string>()}) {
    EXPECT_EQ(py_open_export(saved, "file"),
              failure("Не удалось открыть: в системе нет программы xdg-open (пакет xdg-utils)"));
  }
}

}  // namespace
}  // namespace avans::shell
