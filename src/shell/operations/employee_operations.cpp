/*
 * Passes the page's employee calls to the store. Identifiers are converted inside the enveloped
 * work, so a failure there becomes an answer too; the list runs outside it and lets its failure
 * reach the caller.
 */
#include "shell/operations/employee_operations.h"

#include <string>

#include "common/record_id.h"
#include "shell/operations/envelope.h"
#include "store/company.h"

namespace avans::shell {

Json py_get_employees() { return store::db_get_employees(); }

Json py_add_employee(const Json& data) {
  return enveloped([&] {
    const std::string id = store::db_add_employee(data);
    return Json{{"success", true}, {"id", id}};
  });
}

Json py_update_employee(const Json& emp_id, const Json& data) {
  return enveloped([&] {
    store::db_update_employee(RecordId(emp_id), data);
    return succeeded();
  });
}

Json py_delete_employee(const Json& emp_id) {
  return enveloped([&] {
    store::db_delete_employee(RecordId(emp_id));
    return succeeded();
  });
}

}  // namespace avans::shell
