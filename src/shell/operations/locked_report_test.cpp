// The lock of an approved or closed report through the page's operations, against the real
// database: each of the four receipt writes is refused with words that say how to reopen the
// report and changes nothing (rows, history, photos, the model never asked); the report update
// takes a status change alone; once reopened, the same calls work.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/record_id.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "shell/operations/correction_operations.h"
#include "shell/operations/intake_operations.h"
#include "shell/operations/receipt_operations.h"
#include "shell/operations/report_operations.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/local_test_server.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

// The receipt's JSON goes in as a string under choices[0].message.content, so dump() escapes its
// quotes; nesting it as an object would give a reply of another shape.
std::string completion(const std::string& content) {
  return Json{
      {"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}
      .dump();
}

// Each test starts from a draft report holding one receipt of 640 with a photo, and from settings
// that point the model's endpoint at a local server whose requests can be counted.
class LockedReport : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    std::filesystem::create_directories(program_folder() / "uploads");
    store::init_db();
    // A standing good answer: if the lock let a picture through, the intake would succeed and show
    // up as a changed row and a higher request count, not as a failed connection.
    model_.answer(200, completion(R"({"supplier_name": "ООО Ромашка", "total_amount": 99})"));
    // The temporary stream closes at the end of this statement, so the settings are complete on
    // disk before an operation reads them.
    std::ofstream(platform::program_paths().settings_path, std::ios::binary)
        << Json{{"ai_provider", "openai"}, {"ai_endpoint", model_.url() + "/v1"}}.dump();
    report_ = store::db_create_report("7", "01.12.2026");
    // Put in through the store, not the intake, so the model's request count is still zero when a
    // test begins.
    receipt_ = store::db_add_receipt(RecordId(report_),
                                     {{"supplier_name", "ООО Лента"}, {"total_amount", 640}},
                                     store::ReceiptPhoto{"photo", "image/jpeg"});
  }

  // Everything a receipt write could touch: the program's tables and the photos on disk.
  static Json everything() {
    Json all = Json::object();
    for (const char* table :
         {"reports", "receipts", "receipt_history", "receipt_keys", "receipt_fiscal"}) {
      // Statement and connection end with each turn, the statement first, so no read is left open
      // while the write under test runs.
      store::Connection db;
      // A fixed row order lets two snapshots be compared with ==; without it equal tables could
      // come back in different orders.
      store::Statement select(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid");
      all[table] = select.all_rows();
    }
    all["photos"] = Json::array();
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::program_paths().image_dir)) {
      all["photos"].push_back(path_to_utf8(entry.path().filename()));
    }
    // Directory iteration has no specified order, so unsorted names could make two equal snapshots
    // differ.
    std::sort(all["photos"].begin(), all["photos"].end());
    return all;
  }

  Json set_status(const char* status) { return py_update_report(report_, {{"status", status}}); }

  testing::LocalTestServer model_;
  std::string report_;
  std::string receipt_;
};

// Each call is handed both identifiers and uses the one it needs, so one loop can drive writes to
// a report and writes to a receipt alike.
struct ReceiptWrite {
  const char* name;
  std::function<Json(const std::string& report, const std::string& receipt)> call;
};

// The deletion stands last because the update before it needs the receipt to exist; a loop that
// goes round again must put a receipt back first.
const std::vector<ReceiptWrite>& receipt_writes() {
  static const std::vector<ReceiptWrite> writes = {
      {"py_add_receipt_to_report",
       [](const std::string& report, const std::string&) {
         return py_add_receipt_to_report(report, base64_encode("\xff\xd8\xff\xe0 jpeg"), "чек.jpg");
       }},
      {"py_add_manual_receipt",
       [](const std::string& report, const std::string&) {
         // Carries a picture too, so a refusal that came after the photo was saved would show in
         // the photo list.
         return py_add_manual_receipt(report, {{"total_amount", "150,00"},
                                               {"image_base64", base64_encode("png bytes")},
                                               {"file_name", "фото.png"}});
       }},
      {"py_update_receipt",
       [](const std::string&, const std::string& receipt) {
         return py_update_receipt(receipt, {{"total_amount", "641,00"}});
       }},
      {"py_delete_receipt",
       [](const std::string&, const std::string& receipt) { return py_delete_receipt(receipt); }},
  };
  return writes;
}

TEST_F(LockedReport, EachReceiptWriteIsRefusedWithHowToReopenAndChangesNothing) {
  const std::vector<std::pair<const char*, const char*>> statuses = {{"approved", "утверждён"},
                                                                     {"closed", "закрыт"}};
  for (const auto& [status, word] : statuses) {
    for (const ReceiptWrite& write : receipt_writes()) {
      SCOPED_TRACE(std::string(status) + " " + write.name);
      // Set again on every turn, which also shows that a locked report accepts a status change. It
      // has to come before the snapshot, since the change itself alters the report's row.
      ASSERT_EQ(set_status(status)["success"], true);
      const Json before = everything();
      const std::size_t asked = model_.requests().size();

      const Json answer = write.call(report_, receipt_);
      EXPECT_EQ(answer["success"], false) << answer;
      // A missing error reads as empty text, so the checks below fail with a message instead of
      // throwing.
      const std::string error = answer.value("error", "");
      EXPECT_NE(error.find(std::string("Отчёт ") + word), std::string::npos) << error;
      EXPECT_NE(error.find("«Вернуть в работу»"), std::string::npos) << error;
      EXPECT_EQ(everything(), before);
      EXPECT_EQ(model_.requests().size(), asked) << "the picture went out to the model";
    }
  }
}

// Eight turns, four writes for each reopened status. A round adds 99 from the model and 150 by
// hand, raises the first receipt from 640 to 641, deletes it and puts 640 back. The report thus
// goes from 640 to 889 after the first round and 1138 after the second, with five receipts.
TEST_F(LockedReport, ReopenedByAStatusChangeTheSameWritesWork) {
  for (const char* reopened : {"draft", "submitted"}) {
    for (const ReceiptWrite& write : receipt_writes()) {
      SCOPED_TRACE(std::string(reopened) + " " + write.name);
      // Locked anew on each turn, so the same call is seen refused and then accepted with nothing
      // but the status changed between.
      ASSERT_EQ(set_status("approved")["success"], true);
      ASSERT_EQ(write.call(report_, receipt_)["success"], false);
      ASSERT_EQ(set_status(reopened)["success"], true);
      const Json answer = write.call(report_, receipt_);
      EXPECT_EQ(answer["success"], true) << answer;
      EXPECT_TRUE(answer.contains("receipt") || write.name == std::string("py_delete_receipt"))
          << answer;
      // The deleted receipt comes back for the next write.
      if (store::db_get_receipt(RecordId(receipt_)).is_null()) {
        // The new receipt has its own identifier, so receipt_ must follow it or the next round
        // would update a receipt that is gone.
        receipt_ = store::db_add_receipt(RecordId(report_), {{"total_amount", 640}});
      }
    }
  }
  // Totals followed every write that went through, and none that was refused.
  double sum = 0;
  for (const Json& r : store::db_get_receipts(RecordId(report_)))
    sum += r["total_amount"].get<double>();
  const Json report = store::db_get_report(RecordId(report_));
  EXPECT_DOUBLE_EQ(report["total_amount"].get<double>(), sum);
  EXPECT_EQ(report["total_count"], store::db_get_receipts(RecordId(report_)).size());
}

// The report approved while the model reads the picture: the intake looked before it asked,
// and the store looks again when it writes, so the receipt and its photo are not kept.
TEST_F(LockedReport, AReportApprovedWhileItsReceiptIsReadTakesNoReceipt) {
  // Replaces the standing answer with one that approves the report before replying, which places
  // the status change between the intake's first look and the store's write.
  model_.answer([this](const httplib::Request&, httplib::Response& res) {
    store::db_update_report(RecordId(report_), {{"status", "approved"}});
    res.set_content(completion(R"({"supplier_name": "ООО Ромашка", "total_amount": 99})"),
                    "application/json");
  });
  const Json before = everything();
  const Json answer =
      py_add_receipt_to_report(report_, base64_encode("\xff\xd8\xff\xe0 jpeg"), "чек.jpg");
  EXPECT_EQ(answer["success"], false) << answer;
  EXPECT_NE(answer.value("error", "").find("Отчёт утверждён"), std::string::npos) << answer;
  // One request shows the refusal came after the model was asked; an early refusal would leave the
  // count at zero.
  EXPECT_EQ(model_.requests().size(), 1u);
  Json after = everything();
  // Only receipts and photos are compared, because the approval itself changes the report's row
  // and whole snapshots would differ.
  EXPECT_EQ(after["receipts"], before["receipts"]);
  EXPECT_EQ(after["photos"], before["photos"]);
  EXPECT_EQ(store::db_get_report(RecordId(report_))["total_count"], 1);
}

TEST_F(LockedReport, TheReportUpdateTakesAStatusChangeAlone) {
  ASSERT_EQ(set_status("approved")["success"], true);
  const Json before = everything();
  // Totals are refused like any other detail, and in the last case a permitted status does not
  // carry the report number through: the whole update is turned down and the report stays
  // approved.
  const std::vector<Json> refused = {
      {{"notes", "исправлено"}},
      {{"total_amount", 641}, {"total_count", 1}},
      {{"advance_amount", 5000}},
      {{"status", "closed"}, {"report_number", "8"}},  // a status beside another field
  };
  for (const Json& data : refused) {
    SCOPED_TRACE(data.dump());
    const Json answer = py_update_report(report_, data);
    EXPECT_EQ(answer["success"], false) << answer;
    EXPECT_NE(answer.value("error", "").find("меняется только статус"), std::string::npos)
        << answer;
    // Measured against the one snapshot taken before the loop, so a change slipping in with an
    // earlier case would still be seen.
    EXPECT_EQ(everything(), before);
  }
  // Keys that are no report column change nothing and are no refusal, locked or not.
  EXPECT_EQ(py_update_report(report_, {{"id", "x"}, {"color", "red"}})["success"], true);

  // One locked status can follow another directly, without reopening in between.
  EXPECT_EQ(set_status("closed")["success"], true);
  EXPECT_EQ(store::db_get_report(RecordId(report_))["status"], "closed");
  EXPECT_EQ(set_status("draft")["success"], true);
  // Reopened, the details change again.
  EXPECT_EQ(py_update_report(report_, {{"notes", "исправлено"}})["success"], true);
  EXPECT_EQ(store::db_get_report(RecordId(report_))["notes"], "исправлено");
}

}  // namespace
}  // namespace avans::shell
