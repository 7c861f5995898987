// The organisation's single record and the directory of accountable employees. Store
// operations raise every failure to the caller.
#pragma once

#include <string>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

// The company record, or null before the first save.
Json db_get_company();
void db_save_company(const Json& data);
// Active employees (is_active exactly 1), ordered by full_name in code-point order.
Json db_get_employees();
// One employee, active or not, or null.
Json db_get_employee(const RecordId& emp_id);
std::string db_add_employee(const Json& data);
void db_update_employee(const RecordId& emp_id, const Json& data);
void db_delete_employee(const RecordId& emp_id);

}  // namespace avans::store
