/*
 * Checks the company operations against a real database, created anew through init_db before each
 * test: a saved record reads back without an envelope, a refused save is answered, and a failed
 * read throws.
 */
#include "shell/operations/company_operations.h"

#include <gtest/gtest.h>

#include "store/company.h"
#include "store/database.h"
#include "store/database_fixture.h"

namespace avans::shell {
namespace {

class CompanyOperations : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    store::DatabaseFixture::SetUp();
    store::init_db();
  }
};

TEST_F(CompanyOperations, SavedDetailsReadBackBare) {
  // Null means nothing has been saved yet.
  EXPECT_TRUE(py_get_company().is_null());
  EXPECT_EQ(py_save_company({{"name", "ООО"}}), (Json{{"success", true}}));
  EXPECT_EQ(py_get_company(), store::db_get_company());
  EXPECT_EQ(py_get_company()["name"], "ООО");
}

TEST_F(CompanyOperations, ARefusedSaveIsTheFailureEnvelopeAndAFailedReadPasses) {
  // Plain text instead of an object makes the store refuse the save.
  const Json r = py_save_company("x");
  ASSERT_EQ(r.size(), 2u) << r;
  EXPECT_EQ(r.begin().key(), "success");
  EXPECT_EQ(r["success"], false);
  EXPECT_FALSE(r["error"].get<std::string>().empty());
  // The refused save has left no record behind.
  EXPECT_TRUE(py_get_company().is_null());

  replace_with_no_database();
  EXPECT_THROW(py_get_company(), store::StoreError);
}

}  // namespace
}  // namespace avans::shell
