/*
 * Runs the export against a real store in a scratch folder and reads the workbook back with
 * openpyxl, so cell types and formats are checked as another program sees them. The fixture
 * prepares the folders and the database, and each test adds its own records through the store
 * before exporting. The second test follows the refusals in the order the export meets them.
 */
#include "exports/document_register.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/json_text.h"
#include "common/record_id.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "store/company.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/fake_environment.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"

namespace avans::exports {
namespace {

namespace fs = std::filesystem;

class DocumentRegister : public ::testing::Test {
 protected:
  // Downloads has to exist before an export, otherwise the file would go to the program folder and
  // the path checks would fail.
  void SetUp() override {
    fs::create_directories(program_);
    fs::create_directories(home_ / "Downloads");
    platform::set_program_folder(program_);
    store::init_db();
  }

  // Members are initialised in the order declared: the paths need root_, and the environment needs
  // home_.
  testing::ScratchFolder root_{"register"};
  fs::path program_ = root_ / "program";
  fs::path home_ = root_ / "home";
  testing::FakeEnvironment environment_ = testing::FakeEnvironment({{"HOME", path_to_utf8(home_)}});
};

// Every cell as another program reads it: its type, value and number format, row by row.
constexpr const char* kCells = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(wb.sheetnames, ws.title, ws.freeze_panes, list(ws.merged_cells.ranges))
for row in ws.iter_rows():
    print(" | ".join("" if c.value is None else
                     "%s:%r:%s" % (c.data_type, c.value, c.number_format) for c in row))
)PY";

TEST_F(DocumentRegister, OneRowPerReceiptMoneyAsNumbersDatesAsDates) {
  // The empty credit account makes the export use its default, seen as "71.01" in both rows; 26 is
  // the debit for receipts without their own account.
  store::db_save_company({{"credit_account", ""}, {"default_debit_account", "26"}});
  const std::string employee = store::db_add_employee({{"full_name", "Иванов Иван Петрович"}});
  const std::string id =
      store::db_create_report("АО-12", "2024-03-05", RecordId(employee), nullptr, 0);
  const std::string first = store::db_add_receipt(RecordId(id), {{"receipt_number", "0178"},
                                                                 {"receipt_date", "04.03.2024"},
                                                                 {"supplier_name", "ООО «Ромашка»"},
                                                                 {"inn", "0274062111"},
                                                                 {"total_amount", 1234.5}});
  // An accepted amount different from the total (1000 against 1234.5) shows that the two columns
  // have separate sources. The second receipt gets none of these fields and so covers the
  // fallbacks.
  store::db_update_receipt(
      RecordId(first),
      {{"accepted_amount", 1000}, {"vat_amount", 205.75}, {"debit_account", "44"}});
  // A date no reader knows stays text; a text that looks like a formula stays text too.
  store::db_add_receipt(RecordId(id), {{"receipt_number", "=1+1"},
                                       {"receipt_date", "вчера"},
                                       {"supplier_name", ""},
                                       {"total_amount", "0.1"}});
  // 480000 hours are 20000 days after the epoch, midnight UTC on 4 October 2024. The local time in
  // the file name depends on the time zone, so only the part before it is compared.
  const auto now = [] { return std::chrono::system_clock::time_point(std::chrono::hours(480000)); };
  const fs::path path = export_document_register(RecordId(id), now);
  EXPECT_EQ(path.parent_path(), home_ / "Downloads");
  EXPECT_EQ(path_to_utf8(path.filename()).rfind("Реестр_документов_АО-12_", 0), 0u);

  const auto py = testing::run_python(kCells, {path_to_utf8(path)});
  // Stops here if the script failed, since its output would then be an error text and not cells.
  ASSERT_EQ(py.status, 0) << py.output;
  const std::string header =
      "s:'Номер отчёта':General | s:'Дата отчёта':General | s:'Подотчётное лицо':General | "
      "s:'Вид документа':General | s:'Номер документа':General | s:'Дата документа':General | "
      "s:'Поставщик':General | s:'ИНН поставщика':General | s:'Сумма по отчёту':General | "
      "s:'Принято к учёту':General | s:'НДС':General | s:'Дебет':General | s:'Кредит':General";
  const std::string row1 =
      "s:'АО-12':@ | d:datetime.datetime(2024, 3, 5, 0, 0):dd.mm.yyyy | "
      "s:'Иванов Иван Петрович':@ | s:'Кассовый чек':@ | s:'0178':@ | "
      "d:datetime.datetime(2024, 3, 4, 0, 0):dd.mm.yyyy | s:'ООО «Ромашка»':@ | "
      "s:'0274062111':@ | n:1234.5:0.00 | n:1000:0.00 | n:205.75:0.00 | s:'44':@ | "
      "s:'71.01':@";
  // The gaps are unwritten cells: supplier, ИНН and VAT. The accepted amount repeats the total,
  // the text "0.1" has become a number, and the debit is the company's 26.
  const std::string row2 =
      "s:'АО-12':@ | d:datetime.datetime(2024, 3, 5, 0, 0):dd.mm.yyyy | "
      "s:'Иванов Иван Петрович':@ | s:'Кассовый чек':@ | s:'=1+1':@ | s:'вчера':@ |  |  | "
      "n:0.1:0.00 | n:0.1:0.00 |  | s:'26':@ | s:'71.01':@";
  EXPECT_EQ(py.output, "['Реестр документов'] Реестр документов A2 []\n" + header + "\n" + row1 +
                           "\n" + row2 + "\n");
}

TEST_F(DocumentRegister, RefusesWhatItCannotList) {
  // Gives back the exception's text, or "no failure" when the export succeeds, so a missing
  // refusal shows up as a plain mismatch.
  const auto message = [](const Json& id) {
    try {
      export_document_register(RecordId(id));
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(message(new_record_id()), "Отчет не найден");
  // The same report serves both remaining refusals: first without receipts, then with one whose
  // total is not a number.
  const std::string id = store::db_create_report("1", "2024-03-05");
  EXPECT_EQ(message(id), "Нет чеков для экспорта");
  store::db_add_receipt(RecordId(id), {{"total_amount", "abc"}});
  EXPECT_EQ(message(id), "сумма чека 1 не является числом: \"abc\"");
  // The bad amount is met after the atomic file has been opened, so the empty folder shows that an
  // export broken off midway leaves nothing there.
  EXPECT_TRUE(fs::is_empty(home_ / "Downloads"));
}

}  // namespace
}  // namespace avans::exports
