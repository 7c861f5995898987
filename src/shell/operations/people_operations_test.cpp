// The company's and the employees' operations through their envelopes.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "common/program_paths.h"
#include "common/record_id.h"
#include "shell/operations/company_operations.h"
#include "shell/operations/employee_operations.h"
#include "store/company.h"
#include "store/database.h"
#include "store/database_fixture.h"

namespace avans::shell {
namespace {

// The tables are created once the base fixture is ready, so each test begins with no company and
// no employees.
class PeopleOperations : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
};

// Comparing with the whole object also rules out extra keys in the answer.
const Json kOk = Json{{"success", true}};

TEST_F(PeopleOperations, CompanyAndEmployeeEnvelopes) {
  EXPECT_EQ(py_save_company({{"name", "ООО"}}), kOk);
  EXPECT_EQ(py_get_company(), db_get_company());
  EXPECT_EQ(py_get_company()["name"], "ООО");

  const Json added = py_add_employee({{"full_name", "Петров"}});
  ASSERT_EQ(added.size(), 2u);
  // Pins the key order: sorted by name, "id" would come before "success".
  EXPECT_EQ(added.begin().key(), "success");
  EXPECT_EQ(added["success"], true);
  const std::string id = added["id"];
  EXPECT_EQ(py_update_employee(id, {{"position", "инженер"}}), kOk);
  EXPECT_EQ(py_get_employees(), Json::array({db_get_employee(RecordId(id))}));
  EXPECT_EQ(py_delete_employee(id), kOk);
  EXPECT_EQ(py_get_employees(), Json::array());
}

TEST_F(PeopleOperations, FailuresBecomeTheFailureEnvelope) {
  // Each call gets a value of the wrong JSON type: text for the company, a list for an employee, a
  // number for the changes and a list for an identifier.
  const std::vector<Json> results = {
      py_save_company("x"),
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
  // The refused writes left nothing behind.
  EXPECT_TRUE(py_get_company().is_null());
  EXPECT_EQ(py_get_employees(), Json::array());
}

TEST_F(PeopleOperations, EngineMessageTravelsInTheEnvelope) {
  execute("DROP TABLE employees");
  const Json r = py_add_employee(Json::object());
  EXPECT_EQ(r, (Json{{"success", false}, {"error", "no such table: employees"}}));
  // The read has no envelope, so the failure that the write reports as data reaches the caller
  // here as an exception.
  EXPECT_THROW(py_get_employees(), StoreError);
}

TEST_F(PeopleOperations, PlainReadsLetFailuresPass) {
  std::filesystem::remove(program_paths().db_path);
  // 4096 bytes of x carry no SQLite header, so the reads must throw rather than pass an unreadable
  // database off as an empty one.
  std::ofstream(program_paths().db_path) << std::string(4096, 'x');
  EXPECT_THROW(py_get_company(), StoreError);
  EXPECT_THROW(py_get_employees(), StoreError);
}

}  // namespace
}  // namespace avans::shell
