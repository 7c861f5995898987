// The page's operations on the employees: the list, bare (a failure passes), and adding,
// changing and deleting one, which answer a failure with {"success": false, "error":
// <message>}.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

Json py_get_employees();
Json py_add_employee(const Json& data);
Json py_update_employee(const Json& emp_id, const Json& data);
Json py_delete_employee(const Json& emp_id);

}  // namespace avans::shell
