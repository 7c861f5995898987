/*
 * Runs the receipt operations against a real store made anew for each test: rows are written
 * through the store's own functions, then read or deleted through the page's operations, and whole
 * envelopes are compared.
 */
#include "shell/operations/receipt_operations.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/record_id.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::shell {
namespace {

class ReceiptOperations : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    store::DatabaseFixture::SetUp();
    store::init_db();
  }
};

const Json kNotFound = Json{{"success", false}, {"error", "Изображение чека не найдено"}};

TEST_F(ReceiptOperations, PhotoTravelsAsBase64WithItsType) {
  const RecordId report(store::db_create_report("1", "d"));
  // The explicit length 9 keeps the final NUL; taken from the literal alone, the string would end
  // after 8 bytes.
  const std::string bytes("\x89PNG\r\n\x1a\n\0", 9);
  const std::string id = store::db_add_receipt(report, Json::object(), {bytes, "image/png"});
  EXPECT_EQ(
      py_get_receipt_image(id),
      (Json{{"success", true}, {"file_data", base64_encode(bytes)}, {"mime_type", "image/png"}}));
  // A receipt saved with a type but no bytes counts as having no photo.
  const std::string bare = store::db_add_receipt(report, Json::object(), {"", "image/png"});
  EXPECT_EQ(py_get_receipt_image(bare), kNotFound);
  EXPECT_EQ(py_delete_receipt(id), (Json{{"success", true}}));
  EXPECT_EQ(py_get_receipt_image(id), kNotFound);
}

TEST_F(ReceiptOperations, DeletingIsQuietForAnUnknownReceiptAndRefusesAMap) {
  // Deletion does not report whether a row existed, so repeating it does no harm.
  EXPECT_EQ(py_delete_receipt("missing"), (Json{{"success", true}}));
  const Json r = py_delete_receipt(Json::object());
  EXPECT_EQ(r["success"], false);
  EXPECT_FALSE(r["error"].get<std::string>().empty());
}

}  // namespace
}  // namespace avans::shell
