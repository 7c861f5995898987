#include "store/company.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "common/local_time.h"
#include "common/record_id.h"
#include "store/connection.h"

namespace avans::store {
namespace {

// The company columns a save writes from the caller's map; `id` and `updated_at` are not. The
// two accounts of the bookkeeping entry follow the seven of the form's heading.
constexpr std::array<std::string_view, 9> kCompanyColumns = {"name",
                                                             "inn",
                                                             "okpo",
                                                             "director_name",
                                                             "director_position",
                                                             "chief_accountant",
                                                             "accountant",
                                                             "credit_account",
                                                             "default_debit_account"};
// The card's details that the form prints beside the name (store/form_columns.h).
constexpr std::array<std::string_view, 3> kCompanyCardColumns = {"kpp", "address", "subdivision"};

// The employee columns an update may set, and the four texts an addition copies.
constexpr std::array<std::string_view, 5> kEmployeeFields = {"full_name", "position", "department",
                                                             "personnel_number", "is_active"};
constexpr std::array<const char*, 4> kEmployeeTexts = {"full_name", "position", "department",
                                                       "personnel_number"};

using Assignment = std::pair<std::string_view, Json>;

// The entries of `data` whose key is exactly one of `columns`, in the map's order, each checked
// to be storable. The column names in SQL come from `columns`, never from the caller.
template <std::size_t N>
std::vector<Assignment> take_known(const Json& data,
                                   const std::array<std::string_view, N>& columns) {
  std::vector<Assignment> taken;
  for (auto it = data.begin(); it != data.end(); ++it) {
    for (std::string_view column : columns) {
      if (it.key() != column) continue;
      require_storable(it.value(), column);
      taken.emplace_back(column, it.value());
    }
  }
  return taken;
}

std::string join_assignments(const std::vector<Assignment>& taken) {
  std::string sql;
  for (const auto& [column, value] : taken) {
    if (!sql.empty()) sql += ", ";
    sql += column;
    sql += " = ?";
  }
  return sql;
}

// Binds the taken values from parameter 1 on; returns the next free parameter index.
int bind_all(Statement& statement, const std::vector<Assignment>& taken) {
  int index = 1;
  for (const auto& [column, value] : taken) statement.bind(index++, value, column);
  return index;
}

Json first_company_id(Connection& db) {
  Statement select(db, "SELECT id FROM company LIMIT 1");
  return select.step() ? select.column(0) : Json();
}

void insert_company(Connection& db, const std::vector<Assignment>& columns) {
  std::string names;
  std::string marks;
  for (const auto& [column, value] : columns) {
    names += names.empty() ? "" : ", ";
    names += column;
    marks += marks.empty() ? "?" : ", ?";
  }
  Statement insert(db, "INSERT INTO company (" + names + ") VALUES (" + marks + ")");
  bind_all(insert, columns);
  insert.run();
}

}  // namespace

Json db_get_company() {
  Connection db;
  Statement select(db, "SELECT * FROM company LIMIT 1");
  return select.step() ? select.row() : Json();
}

void db_save_company(const Json& data) {
  require_map(data, "Данные организации");
  std::vector<Assignment> columns = take_known(data, kCompanyColumns);
  for (Assignment& card : take_known(data, kCompanyCardColumns)) columns.push_back(std::move(card));
  columns.emplace_back("updated_at", local_timestamp());

  Connection db;
  Transaction tx(db);
  const Json id = first_company_id(db);
  if (id.is_null()) {
    insert_company(db, columns);
  } else {
    Statement update(db, "UPDATE company SET " + join_assignments(columns) + " WHERE id = ?");
    update.bind(bind_all(update, columns), id).run();
  }
  tx.commit();
}

Json db_get_employees() {
  Connection db;
  // The engine's default BINARY collation compares code points, whatever the locale; NULL
  // names sort first.
  Statement select(db, "SELECT * FROM employees WHERE is_active = 1 ORDER BY full_name");
  return select.all_rows();
}

Json db_get_employee(const RecordId& emp_id) {
  Connection db;
  Statement select(db, "SELECT * FROM employees WHERE id = ?");
  select.bind(1, emp_id.value(), "emp_id");
  return select.step() ? select.row() : Json();
}

std::string db_add_employee(const Json& data) {
  require_map(data, "Данные сотрудника");
  const std::string id = new_record_id();
  Connection db;
  Transaction tx(db);
  Statement insert(db,
                   "INSERT INTO employees (id, full_name, position, department, "
                   "personnel_number, is_active, created_at) VALUES (?, ?, ?, ?, ?, 1, ?)");
  insert.bind(1, id);
  int index = 2;
  for (const char* field : kEmployeeTexts) {
    const auto it = data.find(field);
    insert.bind(index++, it == data.end() ? Json("") : *it, field);
  }
  insert.bind(index, local_timestamp()).run();
  tx.commit();
  return id;
}

void db_update_employee(const RecordId& emp_id, const Json& data) {
  require_map(data, "Данные сотрудника");
  const std::vector<Assignment> taken = take_known(data, kEmployeeFields);
  if (taken.empty()) return;
  Connection db;
  Transaction tx(db);
  Statement update(db, "UPDATE employees SET " + join_assignments(taken) + " WHERE id = ?");
  update.bind(bind_all(update, taken), emp_id.value(), "emp_id").run();
  tx.commit();
}

void db_delete_employee(const RecordId& emp_id) {
  Connection db;
  Transaction tx(db);
  Statement(db, "UPDATE employees SET is_active = 0 WHERE id = ?")
      .bind(1, emp_id.value(), "emp_id")
      .run();
  tx.commit();
}

}  // namespace avans::store
