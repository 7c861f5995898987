/*
 * Tests the history that the store's ordinary writes leave behind, from a receipt's first entry
 * through column and status changes to deletion. The tests do not call the recording functions
 * themselves: they add, update and delete receipts and reports, then read the entries with
 * db_get_receipt_history or count the table's rows. Entries come oldest first, so index 0 is the
 * first entry wherever the receipt has one.
 */
#include "store/receipt_history.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/record_id.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/receipt_fiscal.h"
#include "store/reports.h"

namespace avans::store {
namespace {

// Gives each test fresh tables and one report, whose own status changes show up in the histories
// of its receipts.
class ReceiptHistory : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
    report_ = db_create_report("7", "01.12.2026");
  }
  Json history(const std::string& receipt_id) const {
    return db_get_receipt_history(RecordId(receipt_id));
  }
  // Counts rows in the table because db_get_receipt_history gives null for a deleted receipt,
  // whatever rows were left. ?1 binds the same identifier to both columns, so a report's count
  // takes in its receipts' entries as well as its status changes.
  static std::size_t rows_of(const std::string& id) {
    return query("SELECT * FROM receipt_history WHERE receipt_id = ?1 OR report_id = ?1", id)
        .size();
  }
  // Goes through the store's update, which is what writes the status entry; a plain SQL update
  // would leave none.
  void set_status(const char* status) const {
    db_update_report(RecordId(report_), {{"status", status}});
  }
  std::string report_;
};

TEST_F(ReceiptHistory, TheFirstEntryIsTheReceiptAsStoredWithWhatItsQrCodeGave) {
  const ReceiptFiscal qr{"9960440301234567",
                         "12345",
                         "3456789012",
                         "2026-12-01T14:03:00",
                         640.0,
                         1,
                         "t=20261201T1403&s=640.00&fn=9960440301234567&i=12345"};
  const std::string read =
      db_add_receipt(RecordId(report_), {{"supplier_name", "ООО Лента"}, {"total_amount", 640}},
                     ReceiptPhoto{}, &qr);
  const std::string typed = db_add_typed_receipt(
      RecordId(report_), {{"total_amount", 50}, {"debit_account", "26"}}, ReceiptPhoto{});

  // The history is an array of entries, and [0] is copied out of the temporary before that is
  // destroyed.
  const Json first = history(read)[0];
  EXPECT_EQ(first["kind"], "reading");
  EXPECT_EQ(first["new_value"]["receipt"]["supplier_name"], "ООО Лента");
  // No items were given, yet the entry holds a decoded empty array under `items`, not the text of
  // the items_json column.
  EXPECT_EQ(first["new_value"]["receipt"]["items"], Json::array());
  EXPECT_FALSE(first["new_value"]["receipt"].contains("id"));
  EXPECT_EQ(first["new_value"]["fiscal"], (Json{{"fn", qr.fn},
                                                {"fd", qr.fd},
                                                {"fp", qr.fp},
                                                {"time", qr.time},
                                                {"sum", 640.0},
                                                {"operation", 1},
                                                {"raw_text", qr.raw_text}}));

  const Json by_hand = history(typed);
  ASSERT_EQ(by_hand.size(), 1u);
  EXPECT_EQ(by_hand[0]["kind"], "typed");
  EXPECT_EQ(by_hand[0]["new_value"]["receipt"]["debit_account"], "26");
  // A receipt without a fiscal row still has the `fiscal` key, with null as its value.
  EXPECT_EQ(by_hand[0]["new_value"]["fiscal"], nullptr);
}

// Other columns come to receipts (a VAT amount, say) and are written by the update without the
// history naming them: a column that a trigger writes alongside the total stands in for one.
TEST_F(ReceiptHistory, AChangeOfAColumnTheHistoryDoesNotNameIsRecordedAsWell) {
  execute("ALTER TABLE receipts ADD COLUMN vat_estimate REAL");
  // The trigger fires on updates of the total, not on the insert, so the column is still null in
  // the first entry.
  execute(
      "CREATE TRIGGER vat_follows AFTER UPDATE OF total_amount ON receipts BEGIN "
      "UPDATE receipts SET vat_estimate = round(NEW.total_amount / 6, 2) WHERE id = NEW.id; END");
  const std::string id = db_add_receipt(RecordId(report_), {{"total_amount", 600}});
  db_update_receipt(RecordId(id), {{"total_amount", 720}});

  const Json entries = history(id);
  // The first entry, total_amount from 600 to 720, and vat_estimate from null to 720 / 6 = 120.
  ASSERT_EQ(entries.size(), 3u) << entries;
  EXPECT_EQ(entries[0]["new_value"]["receipt"]["vat_estimate"], nullptr);
  EXPECT_EQ(entries[2]["field"], "vat_estimate");
  EXPECT_EQ(entries[2]["old_value"], nullptr);
  EXPECT_EQ(entries[2]["new_value"], 120.0);
}

TEST_F(ReceiptHistory, AWriteThatChangesNothingOrFailsLeavesNoEntry) {
  const std::string id =
      db_add_receipt(RecordId(report_), {{"total_amount", 640}, {"inn", "7707083893"}});
  // 640 and 640.0 compare equal as numbers, so writing the same total in another form is no
  // change.
  db_update_receipt(RecordId(id), {{"total_amount", 640.0}, {"inn", "7707083893"}});
  db_update_receipt(RecordId(id), {{"notes", "not a receipt column"}});
  // The update is refused with an exception, and the count below shows that no entry outlives it.
  EXPECT_THROW(db_update_receipt(RecordId(id), {{"total_amount", 2e12}}), std::runtime_error);
  EXPECT_EQ(history(id).size(), 1u);
  // A report update that leaves the status as it is makes no status entry.
  set_status("draft");
  db_update_report(RecordId(report_), {{"notes", "x"}});
  EXPECT_EQ(history(id).size(), 1u);
}

TEST_F(ReceiptHistory, AReceiptShowsItsReportsStatusChangesFromWhenItWasStored) {
  // This change is written before the receipt's first entry, so its seq is lower and the receipt's
  // history leaves it out.
  set_status("submitted");
  const std::string id = db_add_receipt(RecordId(report_), {{"total_amount", 1}});
  set_status("approved");
  const Json entries = history(id);
  // The first entry and the change to "approved"; the earlier change to "submitted" would have
  // made three.
  ASSERT_EQ(entries.size(), 2u) << entries;
  EXPECT_EQ(entries[1]["old_value"], "submitted");
  EXPECT_EQ(entries[1]["new_value"], "approved");

  // A receipt stored before histories were kept has no first entry: it shows every status
  // change of its report.
  execute("DELETE FROM receipt_history WHERE receipt_id IS NOT NULL");
  // With no first entry the lower bound on seq falls back to 0, so both status changes count, the
  // one to "submitted" first.
  EXPECT_EQ(history(id).size(), 2u);
  EXPECT_EQ(history(id)[0]["new_value"], "submitted");
}

TEST_F(ReceiptHistory, DeletingAReceiptOrAReportDeletesItsHistory) {
  const std::string other_report = db_create_report("8", "02.12.2026");
  const std::string other = db_add_receipt(RecordId(other_report), {{"total_amount", 5}});
  const std::string first = db_add_receipt(RecordId(report_), {{"total_amount", 1}});
  const std::string second = db_add_receipt(RecordId(report_), {{"total_amount", 2}});
  // Gives the first receipt two entries, so its deletion has to remove more than the one written
  // when it was stored.
  db_update_receipt(RecordId(first), {{"total_amount", 3}});
  set_status("submitted");

  db_delete_receipt(RecordId(first));
  EXPECT_EQ(rows_of(first), 0u);
  // The other receipt of the same report keeps its first entry: deleting a receipt removes rows by
  // receipt_id, not by report.
  EXPECT_EQ(rows_of(second), 1u);

  db_delete_report(RecordId(report_));
  EXPECT_EQ(rows_of(second), 0u);
  EXPECT_EQ(rows_of(report_), 0u);  // the status changes too
  // A receipt of another report is untouched.
  EXPECT_EQ(rows_of(other), 1u);
}

}  // namespace
}  // namespace avans::store
