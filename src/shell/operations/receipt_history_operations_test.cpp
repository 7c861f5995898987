/*
 * Checks the history the page gets for a receipt by driving the page's own operations, from the
 * model's reading through corrections and report status changes to deletion. A local server plays
 * the model, and the fixture's settings direct the intake to it. The entries are compared in two
 * steps: contents first with the times removed, then the times alone for shape and order.
 */
#include "shell/operations/receipt_history_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/base64.h"
#include "common/record_id.h"
#include "platform/environment.h"
#include "shell/operations/correction_operations.h"
#include "shell/operations/intake_operations.h"
#include "shell/operations/receipt_operations.h"
#include "shell/operations/report_operations.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/local_test_server.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

// The content is the receipt's JSON as text, escaped inside the outer reply.
std::string completion(const std::string& content) {
  return Json{
      {"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}
      .dump();
}

// The report starts empty and in draft, so the receipts in it are those a test has the model read.
class ReceiptHistoryCall : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    std::filesystem::create_directories(program_folder() / "uploads");
    store::init_db();
    std::ofstream(platform::program_paths().settings_path, std::ios::binary)
        << Json{{"ai_provider", "openai"}, {"ai_endpoint", model_.url() + "/v1"}}.dump();
    report_ = store::db_create_report("7", "01.12.2026");
  }
  // A receipt read by the model from a picture, as the page adds one.
  std::string read_receipt(const std::string& reply) {
    model_.answer(200, completion(reply));
    const Json answer =
        py_add_receipt_to_report(report_, base64_encode("\xff\xd8 jpeg"), "чек.jpg");
    EXPECT_EQ(answer["success"], true) << answer;
    // Takes the last receipt listed as the one just added; each test here reads a single receipt,
    // so there is no other to confuse it with.
    return store::db_get_receipts(RecordId(report_)).back()["id"];
  }
  testing::LocalTestServer model_;
  std::string report_;
};

// The entries without their times, which the next check looks at apart.
Json untimed(Json history) {
  for (Json& entry : history) entry.erase("changed_at");
  return history;
}

TEST_F(ReceiptHistoryCall, TheReadingThenEachCorrectionAndStatusChangeOldestFirst) {
  const std::string id =
      read_receipt(R"({"supplier_name": "ООО Лента", "inn": "7707 083893", "total_amount": 640})");
  // The amount arrives as text with a comma and is recorded as the number 641.0. The entries come
  // out with the receipt number before the total, although the total was sent first.
  ASSERT_EQ(py_update_receipt(id, {{"total_amount", "641,00"},
                                   {"supplier_name", "ООО Лента"},
                                   {"receipt_number", "118"}})["success"],
            true);
  ASSERT_EQ(py_update_report(report_, {{"status", "approved"}})["success"], true);
  // Back to draft before the next correction, because an approved report refuses receipt writes.
  ASSERT_EQ(py_update_report(report_, {{"status", "draft"}})["success"], true);
  // An empty list does not leave the receipt without items: one generic line is made from the
  // current total, now 641. The old line still showed 640, since correcting the total had not
  // touched it.
  ASSERT_EQ(py_update_receipt(id, {{"items", Json::array()}})["success"], true);

  const Json answer = py_get_receipt_history(id);
  ASSERT_EQ(answer["success"], true) << answer;
  const Json generic = Json::array({{{"name", "Товары/услуги"},
                                     {"quantity", 1},
                                     {"unit", "шт"},
                                     {"price", 640},
                                     {"amount", 640}}});
  const Json generic_641 = Json::array({{{"name", "Товары/услуги"},
                                         {"quantity", 1},
                                         {"unit", "шт"},
                                         {"price", 641.0},
                                         {"amount", 641.0}}});
  // What the model read as the receipt was stored; the unchanged supplier makes no entry.
  const Json read = {
      {"receipt_number", ""},       {"receipt_date", ""},     {"supplier_name", "ООО Лента"},
      {"inn", "7707083893"},        {"total_amount", 640.0},  {"items", generic},
      {"document_number", nullptr}, {"currency_amount", 0.0}, {"debit_account", nullptr}};
  // Six entries from five calls: the first correction gives two, one for each field that changed.
  // Status changes belong to the report but appear in its receipt's history.
  const Json expected = Json::array({
      {{"kind", "reading"},
       {"field", nullptr},
       {"old_value", nullptr},
       {"new_value", {{"receipt", read}, {"fiscal", nullptr}}}},
      {{"kind", "change"}, {"field", "receipt_number"}, {"old_value", ""}, {"new_value", "118"}},
      {{"kind", "change"}, {"field", "total_amount"}, {"old_value", 640.0}, {"new_value", 641.0}},
      {{"kind", "status"}, {"field", "status"}, {"old_value", "draft"}, {"new_value", "approved"}},
      {{"kind", "status"}, {"field", "status"}, {"old_value", "approved"}, {"new_value", "draft"}},
      {{"kind", "change"}, {"field", "items"}, {"old_value", generic}, {"new_value", generic_641}},
  });
  // The reading holds every column of the receipt; those that other features add are left out
  // of the comparison (their recording is the store's test).
  Json seen = untimed(answer["history"]);
  // A reference into seen, so the columns dropped below disappear from the value that is compared.
  Json& stored = seen[0]["new_value"]["receipt"];
  for (auto it = stored.begin(); it != stored.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = read.contains(it.key()) ? std::next(it) : stored.erase(it);
  }
  EXPECT_EQ(seen, expected);
  std::string last;
  for (const Json& entry : answer["history"]) {
    const std::string when = entry.value("changed_at", "");
    // In a form like 2026-12-01T10:00:00, 19 characters long, the T is at index 10; shorter text
    // yields a space and fails without being indexed.
    EXPECT_EQ(when.size() >= 19 ? when[10] : ' ', 'T') << when;  // a local timestamp
    // Times of this fixed-width form sort as text in time order, and equal ones pass because
    // several entries may share a moment.
    EXPECT_GE(when, last);
    last = when;
  }
}

TEST_F(ReceiptHistoryCall, AReceiptThatIsNotThereIsNotFound) {
  const std::string gone = read_receipt(R"({"total_amount": 20})");
  ASSERT_EQ(py_delete_receipt(gone)["success"], true);
  // A deleted receipt, a fresh identifier never stored, a number and null all get the same answer,
  // so a deleted receipt's history is no longer offered.
  for (const Json& id : {Json(gone), Json(new_record_id()), Json(42), Json(nullptr)}) {
    EXPECT_EQ(py_get_receipt_history(id), (Json{{"success", false}, {"error", "Чек не найден"}}))
        << id;
  }
}

}  // namespace
}  // namespace avans::shell
