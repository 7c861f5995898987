#include "exports/reverse_sheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

#include "common/record_id.h"
#include "common/utf8_path.h"
#include "exports/openpyxl_readback.h"
#include "exports/reverse_sheet_writer.h"
#include "platform/environment.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/scratch_user.h"

namespace avans::exports {
namespace {
namespace fs = std::filesystem;

// A fresh program folder with its database and a fresh home folder holding Downloads, so the
// export lands where the test looks and never in a real user's folders.
class ReverseSheetExportTest : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    downloads_ = home() / "Downloads";
    fs::create_directories(downloads_);
    store::init_db();
  }

  std::vector<std::string> downloads() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(downloads_)) {
      names.push_back(path_to_utf8(entry.path().filename()));
    }
    return names;
  }

  // A clock that stands still at 23:59:59 local time on 5 March 2024, a second before the date
  // in the file name would change.
  static ExportClock late_on_march_5() {
    std::tm local{};
    local.tm_year = 2024 - 1900, local.tm_mon = 2, local.tm_mday = 5, local.tm_hour = 23,
    local.tm_min = 59, local.tm_sec = 59, local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    return [when] { return when; };
  }

  fs::path downloads_;
};

// The message the export failed with; a failure of the test when it did not fail.
template <typename F>
std::string failure_of(F&& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "the export did not fail";
  return {};
}

Json receipt(Json items, Json total) {
  return Json{{"receipt_number", "0042"},       {"receipt_date", "05.03.2024"},
              {"supplier_name", "ООО Ромашка"}, {"inn", "7700000000"},
              {"total_amount", total},          {"items", items}};
}

// A receipt's debit account, once set, stands in column I of each of its rows; a receipt
// without one (or with empty text) leaves the column empty.
TEST_F(ReverseSheetExportTest, TheDebitAccountOfAReceiptFillsColumnI) {
  const std::string id = store::db_create_report("12/2024", "2024-03-05");
  const std::string two_items = store::db_add_receipt(
      RecordId(id), receipt(Json::array({{{"name", "Бумага"}, {"amount", 30}},
                                         {{"name", "Ручки"}, {"amount", 70}}}),
                            100));
  const std::string no_items = store::db_add_receipt(RecordId(id), receipt(Json::array(), 20));
  const std::string empty = store::db_add_receipt(RecordId(id), receipt(Json::array(), 5));
  store::db_add_receipt(RecordId(id), receipt(Json::array(), 7));
  {
    store::Connection db;
    const std::pair<std::string, const char*> accounts[] = {
        {two_items, "26"}, {no_items, "44.01"}, {empty, ""}};
    for (const auto& [receipt_id, account] : accounts) {
      store::Statement(db, "UPDATE receipts SET debit_account = ? WHERE id = ?")
          .bind(1, account)
          .bind(2, receipt_id)
          .run();
    }
  }
  const Json cells =
      openpyxl_readback(export_reverse_sheet(RecordId(id), late_on_march_5()))["cells"];
  EXPECT_EQ(cells["I4"]["value"], "26");
  EXPECT_EQ(cells["I4"]["type"], "s");
  EXPECT_EQ(cells["I5"]["value"], "26");
  EXPECT_EQ(cells["I6"]["value"], "44.01");
  for (const char* ref : {"I7", "I8", "I9"}) EXPECT_FALSE(cells.contains(ref)) << ref;
  EXPECT_EQ(cells["E9"]["value"], 132);  // the total row
}

TEST_F(ReverseSheetExportTest, SavesTheSheetInTheExportFolder) {
  const std::string id = store::db_create_report("12/2024", "2024-03-05");
  store::db_add_receipt(RecordId(id),
                        receipt(Json::array({{{"name", "Бумага"}, {"amount", 30}},
                                             {{"name", "Ручки"}, {"amount", "150.75"}}}),
                                100));
  store::db_add_receipt(RecordId(id), receipt(Json::array(), 20));

  const fs::path expected = downloads_ / path_from_utf8("Авансовый_отчет_12_2024_20240305.xlsx");
  EXPECT_EQ(export_reverse_sheet(RecordId(id), late_on_march_5()), expected);
  const Json view = openpyxl_readback(expected);
  EXPECT_EQ(view["cells"]["D4"]["value"], "Бумага");
  EXPECT_EQ(view["cells"]["E5"]["value"], 150.75);  // text from the record, written as a number
  EXPECT_EQ(view["cells"]["E5"]["type"], "n");
  EXPECT_EQ(view["cells"]["A6"]["value"], 2);
  EXPECT_EQ(view["cells"]["D6"]["value"], "ООО Ромашка");
  EXPECT_EQ(view["cells"]["E7"]["value"], 120);

  // The same report again on the same day replaces the file.
  EXPECT_EQ(export_reverse_sheet(RecordId(id), late_on_march_5()), expected);
  EXPECT_EQ(downloads(), std::vector<std::string>{path_to_utf8(expected.filename())});
}

TEST_F(ReverseSheetExportTest, NamesTheFileOfAReportWithoutANumber) {
  for (const Json& number : {Json(""), Json()}) {
    const std::string id = store::db_create_report(number, "2024-03-05");
    store::db_add_receipt(RecordId(id), receipt(Json::array(), 1));
    EXPECT_EQ(export_reverse_sheet(RecordId(id), late_on_march_5()),
              downloads_ / path_from_utf8("Авансовый_отчет__20240305.xlsx"))
        << number.dump();
  }
}

// A number of 300 Cyrillic letters would make a name of some 640 bytes, more than a file name
// may hold: its part of the name is shortened so that the export is saved.
TEST_F(ReverseSheetExportTest, AVeryLongNumberIsShortenedInTheFileName) {
  std::string number;
  for (int i = 0; i < 300; ++i) number += "ж";
  const std::string id = store::db_create_report(number, "2024-03-05");
  store::db_add_receipt(RecordId(id), receipt(Json::array(), 1));
  const std::string name =
      path_to_utf8(export_reverse_sheet(RecordId(id), late_on_march_5()).filename());
  EXPECT_EQ(downloads(), std::vector<std::string>{name});
  const std::string prefix = "Авансовый_отчет_";
  const std::string suffix = "_20240305.xlsx";
  // As many whole letters of two bytes as fit.
  const std::size_t letters = (255 - prefix.size() - suffix.size()) / 2;
  EXPECT_EQ(name, prefix + number.substr(0, 2 * letters) + suffix);
}

TEST_F(ReverseSheetExportTest, RefusesWithoutWritingAnything) {
  const std::string empty_report = store::db_create_report("1", "2024-03-05");
  const std::string bad_amount = store::db_create_report("2", "2024-03-05");
  store::db_add_receipt(RecordId(bad_amount), receipt(Json::array(), 5));
  store::db_add_receipt(RecordId(bad_amount),
                        receipt(Json::array({{{"name", "x"}, {"amount", nullptr}}}), 5));
  struct Case {
    Json report_id;
    const char* error;
  } cases[] = {
      {"00000000000000000000000000000000", "Отчет не найден"},
      {empty_report, "Нет чеков для экспорта"},
      {bad_amount, "Чек 2, позиция 1: сумма не является числом: null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of([&] { export_reverse_sheet(RecordId(c.report_id)); }), c.error)
        << c.report_id;
  }
  EXPECT_TRUE(downloads().empty());
}

// Items that cannot be read at all are named before any amount the sheet refuses, wherever
// each stands in the report.
TEST_F(ReverseSheetExportTest, ItemsThatCannotBeReadAreNamedBeforeARefusedAmount) {
  const std::string id = store::db_create_report("3", "2024-03-05");
  store::db_add_receipt(RecordId(id),
                        receipt(Json::array({{{"name", "x"}, {"amount", "много"}}}), 5));
  const std::string unreadable = store::db_add_receipt(RecordId(id), receipt(Json::array(), 5));
  {
    store::Connection db;
    store::Statement(db, "UPDATE receipts SET items_json = NULL WHERE id = ?")
        .bind(1, unreadable)
        .run();
  }
  EXPECT_EQ(failure_of([&] { export_reverse_sheet(RecordId(id)); }),
            "Позиции чека \"" + unreadable + "\" не прочитаны: items_json пуст (NULL)");
  EXPECT_TRUE(downloads().empty());
}

// A save that fails is told in the words of the saver, and leaves nothing behind, whether the
// records were read with the workbook written or before it.
TEST_F(ReverseSheetExportTest, AFailedSaveIsToldAndLeavesNoFile) {
  const std::string plain = store::db_create_report("4", "2024-03-05");
  store::db_add_receipt(RecordId(plain), receipt(Json::array({{{"name", "x"}, {"amount", 1}}}), 1));
  const std::string whole = store::db_create_report("5", "2024-03-05");
  store::db_add_receipt(RecordId(whole),
                        receipt(Json::array({{{"name", "\x01"}, {"amount", 1}}}), 1));
  for (const auto& [id, number] : {std::pair{plain, "4"}, std::pair{whole, "5"}}) {
    // A folder of that name, not empty, where the file should go.
    const fs::path target =
        downloads_ / path_from_utf8("Авансовый_отчет_" + std::string(number) + "_20240305.xlsx");
    fs::create_directories(target / "inside");
    std::string expected;
    try {
      save_reverse_sheet(ReverseSheet{}, downloads_, path_to_utf8(target.filename()));
    } catch (const std::runtime_error& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(failure_of([&] { export_reverse_sheet(RecordId(id), late_on_march_5()); }), expected);
    EXPECT_EQ(downloads(), std::vector<std::string>{path_to_utf8(target.filename())});
    fs::remove_all(target);
  }
}

TEST_F(ReverseSheetExportTest, FallsBackToTheProgramFolder) {
  fs::remove(downloads_);
  const std::string id = store::db_create_report("7", "2024-03-05");
  store::db_add_receipt(RecordId(id), receipt(Json::array(), 1));
  EXPECT_EQ(export_reverse_sheet(RecordId(id), late_on_march_5()),
            platform::program_paths().base_dir / path_from_utf8("Авансовый_отчет_7_20240305.xlsx"));
  // The program's own clock gives today's date, whichever day that is.
  const fs::path path = export_reverse_sheet(RecordId(id));
  EXPECT_TRUE(std::regex_match(path_to_utf8(path.filename()),
                               std::regex("Авансовый_отчет_7_\\d{8}\\.xlsx")))
      << path;
}

}  // namespace
}  // namespace avans::exports

namespace avans::exports {
namespace {

// The views of the fixture's workbooks, read by openpyxl from those of the earlier writer.
Json fixture_views() {
  const auto source = platform::process_variable("AVANS_SOURCE_DIR");
  std::ifstream in(path_from_utf8(source.value_or(".")) / "src" / "exports" /
                   "reverse_sheet_fixture_views.json");
  if (!in) throw std::runtime_error("no reverse_sheet_fixture_views.json");
  return Json::parse(in);
}

// A report of several receipts whose items and fields come in the ways the sheet has to show:
// text with spaces at its ends, line breaks, markup, quotes, characters beyond the first
// plane or no workbook can hold, text that looks like a workbook's escapes, numbers in place of
// text and text in place of numbers, missing and null fields, a member named twice.
void add_sheet_fixture(const std::string& report) {
  const auto item = [](Json name, Json amount) { return Json{{"name", name}, {"amount", amount}}; };
  const std::string first = store::db_add_receipt(
      RecordId(report), {{"receipt_number", "0042"},
                         {"receipt_date", "05.03.2024"},
                         {"supplier_name", "ООО Ромашка"},
                         {"total_amount", 100.49},
                         {"items", Json::array({{{"name", "Бумага A4"},
                                                 {"quantity", 2},
                                                 {"unit", "пач"},
                                                 {"price", 15},
                                                 {"amount", 30}},
                                                item("  Ручки  ", 50.5),
                                                item("Скрепки\r\nканцелярские", "19.99")})}});
  const std::string second =
      store::db_add_receipt(RecordId(report), {{"receipt_number", 17},
                                               {"receipt_date", "2024-03-06"},
                                               {"supplier_name", "ИП Иванов И.И."},
                                               {"total_amount", 250}});
  store::db_add_receipt(
      RecordId(report),
      {{"receipt_number", "N-3"},
       {"receipt_date", "07.03.2024"},
       {"total_amount", "21.6"},
       {"items",
        Json::array({item("<b>&amp;</b> \"Ёлка\" \U0001F600", 1.5), item(12345, 2), item(2.5, 0.1),
                     item(nullptr, 3), Json{{"amount", 4}}, item("_x0041_ в тексте", 5),
                     item("a\tb/c\\d", -0.0), item("\xEF\xBF\xBE|\xEF\xBF\xBF", 6)})}});
  const std::string fourth =
      store::db_add_receipt(RecordId(report), {{"receipt_number", "4"}, {"total_amount", 8}});
  const std::string fifth = store::db_add_receipt(
      RecordId(report), {{"receipt_number", "5"}, {"receipt_date", nullptr}, {"total_amount", 0}});
  store::Connection db;
  const auto set = [&](const char* sql, const Json& value, const std::string& id) {
    store::Statement(db, sql).bind(1, value).bind(2, id).run();
  };
  set("UPDATE receipts SET debit_account = ? WHERE id = ?", "26", first);
  set("UPDATE receipts SET debit_account = ? WHERE id = ?", "44.01", second);
  set("UPDATE receipts SET items_json = ? WHERE id = ?",
      R"([{"name": "первое", "amount": 1, "name": "второе", "amount": 7}, {"name": "ещё"}])",
      fourth);
  set("UPDATE receipts SET supplier_name = ? WHERE id = ?", nullptr, fifth);
}

// The whole view another reader has of the workbook, every cell with its value, kind and
// format, the merges, the widths and the page, stays what it was when the sheet was written
// with a table of shared strings: the expected views were read from the workbooks of that
// writer for the same records (reverse_sheet_fixture_views.json).
TEST_F(ReverseSheetExportTest, TheWorkbookReadsBackAsBefore) {
  const std::string plain = store::db_create_report("7/2024", "2024-03-05");
  add_sheet_fixture(plain);
  // The same with one more receipt whose items are no plain text (a control character comes
  // escaped as \u0001): read through the whole records.
  const std::string escaped = store::db_create_report("8/2024", "2024-03-05");
  add_sheet_fixture(escaped);
  store::db_add_receipt(RecordId(escaped),
                        {{"receipt_number", "6"},
                         {"total_amount", 9},
                         {"items", Json::array({{{"name", "a\x01z\x1F"}, {"amount", 9}}})}});
  // And with text that holds the shared strings' escape of an underscore, which keeps the
  // table of shared strings.
  const std::string underscore = store::db_create_report("9/2024", "2024-03-05");
  add_sheet_fixture(underscore);
  store::db_add_receipt(
      RecordId(underscore),
      {{"receipt_number", "7"},
       {"total_amount", 1},
       {"items", Json::array({{{"name", "_x005F_x0042_ и x005F_"}, {"amount", 1}}})}});
  const std::pair<const std::string*, const char*> cases[] = {
      {&plain, "plain"},
      {&escaped, "escaped"},
      {&underscore, "underscore"},
  };
  const Json views = fixture_views();
  for (const auto& [report, name] : cases) {
    const Json view = openpyxl_readback(export_reverse_sheet(RecordId(*report), late_on_march_5()));
    const Json& expected = views.at(name);
    // Cell by cell first, so that a difference names its cell.
    for (const auto& [ref, cell] : expected["cells"].items()) {
      EXPECT_EQ(view["cells"].value(ref, Json()), cell) << name << " " << ref;
    }
    EXPECT_EQ(view, expected) << name;
  }
}

}  // namespace
}  // namespace avans::exports
