/*
 * Checks the company record and the employee directory by writing through the store functions and
 * reading the rows back through them, over tables that init_db prepares before each test. The
 * cases dwell on the difference between a key that is absent, one that is null and one the store
 * does not take, and on refused input leaving the data unchanged.
 */
#include "store/company.h"

#include "store/database.h"
#include "store/database_fixture.h"

namespace avans::store {
namespace {

class Company : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
};

class Employees : public Company {
 protected:
  static std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const Json& e : db_get_employees()) names.push_back(e["full_name"]);
    return names;
  }
};

// Keys come out in the record's own order, which Statement::row() builds from the columns of the
// SELECT; comparing with columns() therefore checks order as well as names.
std::vector<std::string> keys_of(const Json& record) {
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(Company, FirstSaveCreatesRowOneWithTheNamedColumns) {
  EXPECT_TRUE(db_get_company().is_null());
  // id, updated_at and website are not among the columns a save takes from the map, so they are
  // dropped without an error.
  db_save_company({{"name", "ООО «Вектор»"},
                   {"inn", "7701234567"},
                   {"okpo", nullptr},
                   {"id", 42},
                   {"updated_at", "never"},
                   {"website", "x"}});
  const Json c = db_get_company();
  EXPECT_EQ(keys_of(c), columns("company"));
  EXPECT_EQ(c["id"], 1);
  EXPECT_EQ(c["name"], "ООО «Вектор»");
  EXPECT_EQ(c["inn"], "7701234567");
  // okpo was given as null and the others were not given; on a first save both end as null.
  for (const char* unnamed :
       {"okpo", "director_name", "director_position", "chief_accountant", "accountant"}) {
    EXPECT_TRUE(c[unnamed].is_null()) << unnamed;
  }
  EXPECT_NE(c["updated_at"], "never");
  EXPECT_TRUE(c["updated_at"].is_string());
}

TEST_F(Company, LaterSavesRewriteTheSameRowKeepingUnnamedColumns) {
  db_save_company({{"name", "A"}, {"director_name", "Иванов И. И."}});
  const Json first = db_get_company();
  db_save_company({{"name", "B"}, {"accountant", nullptr}});
  const Json second = db_get_company();
  EXPECT_EQ(second["id"], 1);
  EXPECT_EQ(second["name"], "B");
  EXPECT_EQ(second["director_name"], "Иванов И. И.");
  // Needs timestamps finer than the time between two saves made back to back.
  EXPECT_NE(second["updated_at"], first["updated_at"]);
  // An empty map still sets updated_at, so the statement is UPDATE company SET updated_at = ?
  // WHERE id = ?.
  db_save_company(Json::object());
  const Json third = db_get_company();
  EXPECT_EQ(third["name"], "B");
  EXPECT_NE(third["updated_at"], second["updated_at"]);
  EXPECT_EQ(query("SELECT count(*) AS n FROM company")[0]["n"], 1);
}

TEST_F(Company, TheCardsKppAddressAndSubdivisionAreSavedAndKeptBySavesWithoutThem) {
  db_save_company({{"name", "A"},
                   {"kpp", "770101001"},
                   {"address", "г. Москва, ул. Ленина, д. 1"},
                   {"subdivision", "Филиал «Север»"}});
  // A null clears a column and a missing key leaves it: only name, address and updated_at are in
  // this UPDATE.
  db_save_company({{"name", "B"}, {"address", nullptr}});
  const Json c = db_get_company();
  EXPECT_EQ(c["name"], "B");
  EXPECT_EQ(c["kpp"], "770101001");
  EXPECT_TRUE(c["address"].is_null());
  EXPECT_EQ(c["subdivision"], "Филиал «Север»");
}

TEST_F(Company, EmptySaveOnEmptyTableCreatesARowOfNulls) {
  // The save adds updated_at itself, so the INSERT names one column even here and stays valid SQL.
  db_save_company(Json::object());
  const Json c = db_get_company();
  EXPECT_EQ(c["id"], 1);
  EXPECT_TRUE(c["name"].is_null());
  EXPECT_TRUE(c["accountant"].is_null());
  EXPECT_TRUE(c["updated_at"].is_string());
}

// The two accounts of the bookkeeping entry are saved and read as the form's details are.
TEST_F(Company, TheEntrysAccountsAreSavedWithTheDetails) {
  db_save_company({{"name", "A"}, {"credit_account", "71.01"}, {"default_debit_account", "26"}});
  db_save_company({{"default_debit_account", nullptr}});
  const Json c = db_get_company();
  EXPECT_EQ(c["name"], "A");
  EXPECT_EQ(c["credit_account"], "71.01");
  EXPECT_TRUE(c["default_debit_account"].is_null());
}

TEST_F(Company, BadDataFailsAndWritesNothing) {
  // The array and the null fail require_map. In the third, inn is good but name is an array:
  // values are checked before the database is opened, so inn is not written either.
  for (const Json& data : {Json::array(), Json(), Json{{"inn", "1"}, {"name", Json::array()}}}) {
    EXPECT_THROW(db_save_company(data), std::runtime_error) << data.dump();
  }
  EXPECT_TRUE(db_get_company().is_null());
}

TEST_F(Employees, AddFromAnEmptyMapGivesAnActiveRecordOfEmptyTexts) {
  // db_add_employee reads none of these keys: the id is generated, is_active is a literal 1 and
  // created_at comes from local_timestamp().
  const std::string id = db_add_employee({{"id", "mine"}, {"is_active", 0}, {"created_at", "x"}});
  const Json e = db_get_employee(RecordId(id));
  EXPECT_EQ(keys_of(e), columns("employees"));
  EXPECT_EQ(e["id"], id);
  EXPECT_NE(id, "mine");
  for (const char* text : {"full_name", "position", "department", "personnel_number"}) {
    EXPECT_EQ(e[text], "") << text;
  }
  EXPECT_EQ(e["is_active"], 1);
  EXPECT_NE(e["created_at"], "x");
  EXPECT_EQ(db_get_employees(), Json::array({e}));
}

TEST_F(Employees, APresentNullIsStoredAsNull) {
  // A key that is present is bound as it stands, null included; department is absent and falls
  // back to an empty text.
  const std::string id = db_add_employee({{"full_name", "Петров"}, {"position", nullptr}});
  const Json e = db_get_employee(RecordId(id));
  EXPECT_EQ(e["full_name"], "Петров");
  EXPECT_TRUE(e["position"].is_null());
  EXPECT_EQ(e["department"], "");
}

TEST_F(Employees, UpdateSetsOnlyAllowedFields) {
  const std::string id = db_add_employee({{"full_name", "Петров"}});
  const Json before = db_get_employee(RecordId(id));
  // Keys are matched exactly, so Full_name is not full_name. With nothing left to set, the update
  // returns before it opens the database.
  db_update_employee(RecordId(id), {{"id", "x"}, {"created_at", "y"}, {"Full_name", "z"}});
  EXPECT_EQ(db_get_employee(RecordId(id)), before);
  db_update_employee(RecordId(id), {{"position", "инженер"},
                                    {"department", "ОТК"},
                                    {"personnel_number", 17},
                                    {"created_at", "y"}});
  const Json e = db_get_employee(RecordId(id));
  EXPECT_EQ(e["position"], "инженер");
  EXPECT_EQ(e["department"], "ОТК");
  // 17 is bound as an integer; the column's text affinity in SQLite turns it into "17".
  EXPECT_EQ(e["personnel_number"], "17");
  EXPECT_EQ(e["created_at"], before["created_at"]);
  db_update_employee(RecordId("nobody"), {{"full_name", "x"}});
  db_delete_employee(RecordId("nobody"));
  EXPECT_EQ(db_get_employees().size(), 1u);
  EXPECT_THROW(db_update_employee(RecordId(id), {{"full_name", Json{{"a", 1}}}}),
               std::runtime_error);
  EXPECT_THROW(db_update_employee(RecordId(id), Json::array()), std::runtime_error);
  EXPECT_EQ(db_get_employee(RecordId(id)), e);
}

TEST_F(Employees, RemovalHidesFromTheListAndIsActiveBringsBack) {
  const std::string id = db_add_employee({{"full_name", "Петров"}});
  db_delete_employee(RecordId(id));
  EXPECT_EQ(db_get_employees(), Json::array());
  const Json removed = db_get_employee(RecordId(id));
  EXPECT_EQ(removed["is_active"], 0);
  EXPECT_EQ(removed["full_name"], "Петров");
  // true is bound as the integer 1, which the list's is_active = 1 accepts.
  db_update_employee(RecordId(id), {{"is_active", true}});
  EXPECT_EQ(db_get_employees().size(), 1u);
  db_update_employee(RecordId(id), {{"is_active", 2}});
  EXPECT_EQ(db_get_employees().size(), 0u);  // active means exactly 1
  EXPECT_TRUE(db_get_employee(RecordId("nobody")).is_null());
}

TEST_F(Employees, ListIsInCodePointOrderWithNullNamesFirst) {
  for (const char* name :
       {"яков", "Яков", "Антонов", "Ёлкин", "anna", "Zeta", "Борисов", "zeta", "Anna"}) {
    db_add_employee({{"full_name", name}});
  }
  db_add_employee({{"full_name", nullptr}});
  const Json list = db_get_employees();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_TRUE(list[0]["full_name"].is_null());
  std::vector<std::string> names;
  // Starts at 1 because the null in list[0] would not convert to std::string.
  for (std::size_t i = 1; i < list.size(); ++i) names.push_back(list[i]["full_name"]);
  // Capitals precede small letters within each alphabet, and Ё (U+0401) comes before А (U+0410),
  // so it leads the Cyrillic names, unlike in a dictionary.
  EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Zeta", "anna", "zeta", "Ёлкин", "Антонов",
                                             "Борисов", "Яков", "яков"}));
}

}  // namespace
}  // namespace avans::store
