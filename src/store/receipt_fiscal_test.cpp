/*
 * Tests that a receipt's fiscal data is stored, read back and deleted together with the receipt.
 * Each test starts from the tables init_db makes, creates a report, then adds receipts with a
 * pointer to their fiscal data. Results are read through db_get_receipt_fiscal or, where the
 * receipt may be gone, from the table itself.
 */
#include "store/receipt_fiscal.h"

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

class ReceiptFiscalStore : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
  // Reads the table directly: db_get_receipt_fiscal asks by receipt, so it could not reveal a row
  // whose receipt is gone.
  static Json fiscal_rows() { return query("SELECT receipt_id FROM receipt_fiscal ORDER BY fd"); }
};

// Documents made here differ in `fd` alone, which also goes into the raw text: fiscal("12345") has
// "&i=12345" there.
ReceiptFiscal fiscal(const std::string& fd) {
  return {"9960440300000000",
          fd,
          "1234567890",
          "2024-03-05T14:30:00",
          2000.5,
          1,
          "t=20240305T1430&s=2000.50&fn=9960440300000000&i=" + fd + "&fp=1234567890&n=1"};
}

TEST_F(ReceiptFiscalStore, IsStoredWithItsReceipt) {
  const std::string report = db_create_report("1", "05.03.2024");
  const ReceiptFiscal data = fiscal("12345");
  const std::string receipt =
      db_add_receipt(RecordId(report), {{"total_amount", 2000.5}}, ReceiptPhoto{}, &data);
  EXPECT_EQ(db_get_receipt_fiscal(RecordId(receipt)), (Json{{"receipt_id", receipt},
                                                            {"fn", "9960440300000000"},
                                                            {"fd", "12345"},
                                                            {"fp", "1234567890"},
                                                            {"time", "2024-03-05T14:30:00"},
                                                            {"sum", 2000.5},
                                                            {"operation", 1},
                                                            {"raw_text", data.raw_text}}));
  // Without the fiscal argument no row is written, and the lookup gives null rather than throwing.
  const std::string without = db_add_receipt(RecordId(report), {{"total_amount", 1}});
  EXPECT_TRUE(db_get_receipt_fiscal(RecordId(without)).is_null());
}

// A fiscal row left behind would make a later receipt of the same document look a duplicate.
TEST_F(ReceiptFiscalStore, GoesWithItsReceiptAndNeverStaysWithoutOne) {
  const std::string kept_report = db_create_report("1", "d");
  const std::string gone_report = db_create_report("2", "d");
  const ReceiptFiscal a = fiscal("1"), b = fiscal("2"), c = fiscal("3"), d = fiscal("4");
  const std::string kept =
      db_add_receipt(RecordId(kept_report), {{"total_amount", 1}}, ReceiptPhoto{}, &a);
  const std::string deleted =
      db_add_receipt(RecordId(kept_report), {{"total_amount", 1}}, ReceiptPhoto{}, &b);
  // This receipt's identifier is not needed: its fiscal row has to go through the deletion of the
  // report.
  db_add_receipt(RecordId(gone_report), {{"total_amount", 1}}, ReceiptPhoto{}, &c);
  db_delete_receipt(RecordId(deleted));
  db_delete_report(RecordId(gone_report));
  // Of the three rows, "2" went with its receipt and "3" with its report, which leaves "1".
  EXPECT_EQ(fiscal_rows(), (Json::array({{{"receipt_id", kept}}})));

  // A receipt refused once both rows are written (here by a trigger on the write after them)
  // leaves no fiscal row either.
  execute(
      "CREATE TRIGGER refuse_key BEFORE INSERT ON receipt_keys "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(db_add_receipt(RecordId(kept_report), {{"total_amount", 1}}, ReceiptPhoto{}, &d),
               std::runtime_error);
  // The one row is still that of `a`; a surviving row of `d` would make it two.
  EXPECT_EQ(fiscal_rows().size(), 1u);
}

}  // namespace
}  // namespace avans::store
