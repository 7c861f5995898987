// The page's answers when a record id is not a record id: a number, null, a truth value, a map,
// a list, text of another shape. Each id travels the whole way down to the store, so these
// answers pin the adapters and the store to the words the page has always had, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "shell/operations/exposed_operations.h"
#include "store/database.h"
#include "store/database_fixture.h"

namespace avans::shell {
namespace {

const Operation& find(const std::string& name) {
  const auto& table = exposed_operations();
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const Operation& op) { return op.name == name; });
  if (it == table.end()) throw std::logic_error("not in the table: " + name);
  return *it;
}

// The answer's compact text, a fresh report id (which differs run to run) written "<new>".
std::string answer(const std::string& name, Arguments args) {
  Json result = find(name).call(std::move(args));
  if (result.is_object() && result.contains("report_id")) result["report_id"] = "<new>";
  return to_json_compact(result);
}

class OddIds : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    store::DatabaseFixture::SetUp();
    store::init_db();
  }
};

const std::string kOk = R"({"success":true})";
const std::string kNoReport = R"({"success":false,"error":"Отчет не найден"})";
const std::string kNoImage = R"({"success":false,"error":"Изображение чека не найдено"})";

// The store's refusal of a value it cannot bind, for the field `field`.
std::string unbindable(const std::string& field, const std::string& kind) {
  return R"({"success":false,"error":"Значение поля «)" + field +
         "» нельзя сохранить в базе данных: " + kind + R"( вместо текста, числа или null"})";
}

TEST_F(OddIds, AnIdThatNamesNoRecordOrCannotBeBound) {
  struct Case {
    Json id;
    const char* kind;  // how the store names a value it cannot bind; null: it binds
  } cases[] = {
      {42, nullptr},
      {-1, nullptr},
      {4.5, nullptr},
      {nullptr, nullptr},
      {true, nullptr},
      {false, nullptr},
      {"", nullptr},
      {"abc", nullptr},
      {"../etc/passwd", nullptr},
      {"0123456789abcdef0123456789abcdef", nullptr},
      {Json{{"id", "x"}}, "объект"},
      {Json::object(), "объект"},
      {Json::array({1}), "список"},
      {Json::array(), "список"},
  };
  for (const Case& c : cases) {
    const Json& id = c.id;
    SCOPED_TRACE(to_json_compact(id));
    const auto refused = [&](const std::string& field, const std::string& otherwise) {
      return c.kind ? unbindable(field, c.kind) : otherwise;
    };
    EXPECT_EQ(answer("py_get_report", {id}), refused("report_id", kNoReport));
    EXPECT_EQ(find("py_get_report").call_text({id}), refused("report_id", kNoReport));
    EXPECT_EQ(answer("py_update_report", {id, Json{{"notes", "n"}}}), refused("report_id", kOk));
    EXPECT_EQ(answer("py_delete_report", {id}), refused("report_id", kOk));
    EXPECT_EQ(answer("py_check_report", {id}), refused("report_id", kNoReport));
    EXPECT_EQ(answer("py_delete_receipt", {id}), refused("receipt_id", kOk));
    // A photo is looked up by the id's text alone, so an id of another kind finds none.
    EXPECT_EQ(answer("py_get_receipt_image", {id}), kNoImage);
    EXPECT_EQ(answer("py_update_employee", {id, Json{{"position", "p"}}}), refused("emp_id", kOk));
    EXPECT_EQ(answer("py_delete_employee", {id}), refused("emp_id", kOk));
    EXPECT_EQ(answer("py_create_report", {"1", "01.01.2024", id, nullptr, 0}),
              refused("employee_id", R"({"success":true,"report_id":"<new>"})"));
  }
}

// A number names the record whose id is its digits, as the key column compares them; a
// fraction's digits, a whole number written as a fraction and text with another spelling of
// the number name nothing.
TEST_F(OddIds, ANumberNamesTheRecordOfItsDigits) {
  find("py_create_report").call({"7", "01.01.2024", nullptr, nullptr, 0});
  find("py_add_employee").call({Json{{"full_name", "И"}}});
  execute("UPDATE reports SET id = '42'");
  execute("UPDATE employees SET id = '42'");
  struct Case {
    Json id;
    bool names_it;
  } cases[] = {{42, true}, {"42", true}, {42.0, false}, {42.5, false}, {"042", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(to_json_compact(c.id));
    const std::string text = find("py_get_report").call_text({c.id});
    EXPECT_EQ(text, answer("py_get_report", {c.id}));
    if (c.names_it) {
      EXPECT_TRUE(text.starts_with(R"({"success":true,"data":{"id":"42","report_number":"7",)"))
          << text;
      EXPECT_EQ(answer("py_check_report", {c.id}),
                R"({"success":true,"checks":[],"fiscal":{},"fiscal_verified":{}})");
    } else {
      EXPECT_EQ(text, kNoReport);
      EXPECT_EQ(answer("py_check_report", {c.id}), kNoReport);
    }
    // The update answers success either way; only a named record takes the change.
    const std::string label = to_json_compact(c.id);
    EXPECT_EQ(answer("py_update_employee", {c.id, Json{{"position", label}}}), kOk);
    const Json position = find("py_get_employees").call({})[0]["position"];
    EXPECT_EQ(position == label, c.names_it) << position;
  }
  EXPECT_EQ(answer("py_delete_report", {42.0}), kOk);
  EXPECT_EQ(find("py_get_reports").call({}).size(), 1u);
  EXPECT_EQ(answer("py_delete_report", {42}), kOk);
  EXPECT_EQ(find("py_get_reports").call({}), Json::array());
  EXPECT_EQ(answer("py_delete_employee", {42}), kOk);
  EXPECT_EQ(find("py_get_employees").call({}), Json::array());
}

}  // namespace
}  // namespace avans::shell
