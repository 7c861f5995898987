/*
 * Holds the narrow read to db_get_receipts. Both reads are turned into Json records with the same
 * columns and members, so a test can compare them whole. The fixture makes one report before each
 * test, and set_items_json replaces a stored text directly, for shapes the tests do not send
 * through db_add_receipt.
 */
#include "store/narrow_receipts.h"

#include <gtest/gtest.h>

#include <string>

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

// The last name matches no column, so column(3) must be null and the record must lack that key.
constexpr std::string_view kColumns[] = {"receipt_number", "total_amount", "debit_account",
                                         "no_such_column"};
// as_record adds members in this order, and a test below searches the dump for "name" ahead of
// "amount".
constexpr std::string_view kMembers[] = {"name", "amount"};

class NarrowReceiptsTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
    report_ = db_create_report("1", "2024-03-05");
  }

  // The narrow read as records like db_get_receipts' own, for comparing the two; null when
  // the read gave no answer.
  Json narrow_records() const {
    Json records = Json::array();
    const bool whole = db_each_narrow_receipt(RecordId(report_), kColumns, kMembers,
                                              [&](const NarrowReceipt& receipt) {
                                                records.push_back(as_record(receipt));
                                                return true;
                                              });
    // A refused read gives null, which differs from the empty array of a report without receipts.
    return whole ? records : Json();
  }

  // An absent column or member leaves its key out, so it does not compare equal to a stored null.
  // Values are copied because the receipt is refilled for the next row.
  static Json as_record(const NarrowReceipt& receipt) {
    Json record = Json::object();
    for (std::size_t k = 0; k < std::size(kColumns); ++k) {
      if (const Json* value = receipt.column(k)) record[std::string(kColumns[k])] = *value;
    }
    Json items = Json::array();
    for (std::size_t i = 0; i < receipt.item_count(); ++i) {
      Json item = Json::object();
      for (std::size_t k = 0; k < std::size(kMembers); ++k) {
        if (const Json* value = receipt.member(i, k)) item[std::string(kMembers[k])] = *value;
      }
      items.push_back(item);
    }
    record["items"] = items;
    return record;
  }

  // db_get_receipts' records cut down to the same columns and members.
  Json full_records() const {
    Json records = Json::array();
    for (const Json& receipt : db_get_receipts(RecordId(report_))) {
      Json record = Json::object();
      for (std::string_view column : kColumns) {
        auto it = receipt.find(std::string(column));
        if (it != receipt.end()) record[std::string(column)] = *it;
      }
      Json items = Json::array();
      for (const Json& full : receipt["items"]) {
        Json item = Json::object();
        for (std::string_view member : kMembers) {
          auto it = full.find(std::string(member));
          if (it != full.end()) item[std::string(member)] = *it;
        }
        items.push_back(item);
      }
      record["items"] = items;
      records.push_back(record);
    }
    return records;
  }

  // Takes Json rather than a string, so that NULL and numbers can be stored too.
  void set_items_json(const std::string& receipt, const Json& text) {
    Connection db;
    Statement(db, "UPDATE receipts SET items_json = ? WHERE id = ?")
        .bind(1, text)
        .bind(2, receipt)
        .run();
  }

  std::string report_;
};

TEST_F(NarrowReceiptsTest, GivesWhatTheWholeRecordsHoldInTheirOrder) {
  db_add_receipt(RecordId(report_),
                 {{"receipt_number", "0042"},
                  {"total_amount", 80.5},
                  {"items", Json::array({{{"name", "Бумага"}, {"quantity", 2}, {"amount", 30}},
                                         {{"name", "Ручки"}, {"amount", "50.5"}}})}});
  db_add_receipt(RecordId(report_), {{"receipt_number", 17}, {"total_amount", 20}});
  const std::string third = db_add_receipt(RecordId(report_), {{"total_amount", "7"}});
  // With two members asked for, this text gives four values: "второе", 1 and two empty ones, so
  // the second item becomes an empty record.
  set_items_json(third, R"([{"name": "первое", "amount": 1, "name": "второе"}, {}])");
  execute("UPDATE receipts SET debit_account = '26'");

  const Json narrow = narrow_records();
  // The size of a null Json is 0, so a refused read stops the test here.
  ASSERT_EQ(narrow.size(), 3u) << narrow.dump();
  EXPECT_EQ(narrow, full_records());
  // A member named twice holds its last value, as in the whole record.
  EXPECT_NE(narrow.dump().find(R"({"name":"второе","amount":1})"), std::string::npos);
  EXPECT_FALSE(narrow[0].contains("no_such_column"));
}

TEST_F(NarrowReceiptsTest, GivesNoAnswerForItemsOtherThanThePlainText) {
  const std::string receipt =
      db_add_receipt(RecordId(report_), {{"items", Json::array({{{"name", "a"}, {"amount", 1}}})}});
  // The receipt is answered before its text is replaced, so the refusals below come from
  // items_json alone.
  ASSERT_FALSE(narrow_records().is_null());
  for (const Json& items_json : {Json(), Json(5), Json(R"([{"name": "\u0416"}])"), Json("[")}) {
    set_items_json(receipt, items_json);
    EXPECT_TRUE(narrow_records().is_null()) << items_json.dump();
  }
}

TEST_F(NarrowReceiptsTest, StopsWhenTheReaderDoes) {
  for (int i = 0; i < 3; ++i) db_add_receipt(RecordId(report_), {{"total_amount", i}});
  int visited = 0;
  // The first visit returns 1 < 2, true; the second 2 < 2, false, so the third receipt is not
  // visited.
  EXPECT_FALSE(db_each_narrow_receipt(RecordId(report_), kColumns, kMembers,
                                      [&](const NarrowReceipt&) { return ++visited < 2; }));
  EXPECT_EQ(visited, 2);
  // A report without receipts counts as wholly read: the visitor is not called, so its false has
  // no effect.
  EXPECT_TRUE(db_each_narrow_receipt(RecordId(db_create_report("2", "2024-03-05")), kColumns,
                                     kMembers, [](const NarrowReceipt&) { return false; }));
}

}  // namespace
}  // namespace avans::store
