/*
 * Runs the employee operations against a database and checks their two ways of failing: adding,
 * changing and deleting answer with an envelope, while the list throws.
 */
#include "shell/operations/employee_operations.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/record_id.h"
#include "store/company.h"
#include "store/database.h"
#include "store/database_fixture.h"

namespace avans::shell {
namespace {

class EmployeeOperations : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    store::DatabaseFixture::SetUp();
    store::init_db();
  }
};

const Json kOk = Json{{"success", true}};

TEST_F(EmployeeOperations, AddChangeListAndDeleteThroughTheEnvelopes) {
  const Json added = py_add_employee({{"full_name", "Петров"}});
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added.begin().key(), "success");
  EXPECT_EQ(added["success"], true);
  const std::string id = added["id"];
  EXPECT_EQ(py_update_employee(id, {{"position", "инженер"}}), kOk);
  // The list must hold exactly the record the store returns for this identifier, so the change
  // made above is visible in both.
  EXPECT_EQ(py_get_employees(), Json::array({store::db_get_employee(RecordId(id))}));
  EXPECT_EQ(py_get_employees()[0]["position"], "инженер");
  EXPECT_EQ(py_delete_employee(id), kOk);
  EXPECT_EQ(py_get_employees(), Json::array());
}

TEST_F(EmployeeOperations, FailuresBecomeTheFailureEnvelope) {
  // Each call gets a value of the wrong shape: a list or a number as the data, or a list as the
  // identifier.
  const std::vector<Json> results = {
      py_add_employee(Json::array()),
      py_update_employee("e", 5),
      py_delete_employee(Json::array()),
  };
  for (const Json& r : results) {
    ASSERT_EQ(r.size(), 2u) << r.dump();
    EXPECT_EQ(r.begin().key(), "success");
    EXPECT_EQ(r["success"], false);
    EXPECT_FALSE(r["error"].get<std::string>().empty());
  }
  EXPECT_EQ(py_get_employees(), Json::array());
}

TEST_F(EmployeeOperations, EngineMessageTravelsInTheEnvelope) {
  // Without its table the insert fails in the database engine, whose own message must arrive
  // unaltered; the same missing table makes the list throw.
  execute("DROP TABLE employees");
  const Json r = py_add_employee(Json::object());
  EXPECT_EQ(r, (Json{{"success", false}, {"error", "no such table: employees"}}));
  EXPECT_THROW(py_get_employees(), store::StoreError);
}

TEST_F(EmployeeOperations, TheListLetsAFailurePass) {
  replace_with_no_database();
  EXPECT_THROW(py_get_employees(), store::StoreError);
}

}  // namespace
}  // namespace avans::shell
