/*
 * Follows one receipt's row in receipt_fiscal_checks through its life: written, replaced, and gone
 * once the receipt is deleted. The fixture runs init_db after its base's SetUp, so the tables are
 * there before the test adds a report.
 */
#include "store/fiscal_verification.h"

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

class FiscalVerificationStore : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
};

// The last definite answer stands; it goes with its receipt, and is never written for a
// receipt that is gone.
TEST_F(FiscalVerificationStore, TheLastVerdictIsKeptAndGoesWithItsReceipt) {
  const std::string report = db_create_report("1", "01.10.2024");
  const std::string receipt = db_add_receipt(RecordId(report), {{"total_amount", 1}});
  db_record_fiscal_check(RecordId(receipt), {"not_found", 0, Json::object()});
  db_record_fiscal_check(RecordId(receipt), {"verified", 1, {{"supplier_name", "ООО «Ромашка»"}}});
  const Json row = db_get_fiscal_check(RecordId(receipt));
  EXPECT_EQ(row["status"], "verified");
  EXPECT_EQ(row["operation"], 1);
  EXPECT_EQ(row["found"], (Json{{"supplier_name", "ООО «Ромашка»"}}));

  db_delete_receipt(RecordId(receipt));
  db_record_fiscal_check(RecordId(receipt), {"verified", 1, Json::object()});
  // One count checks two rules: a row left behind by the delete, or one made by the write after
  // it, would make it 1.
  EXPECT_EQ(query("SELECT count(*) AS n FROM receipt_fiscal_checks"), (Json{{{"n", 0}}}));
}

}  // namespace
}  // namespace avans::store
