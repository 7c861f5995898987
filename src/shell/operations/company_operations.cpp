/*
 * Passes the page's company calls to the store; only saving is wrapped, so a failed read throws to
 * the caller.
 */
#include "shell/operations/company_operations.h"

#include "shell/operations/envelope.h"
#include "store/company.h"

namespace avans::shell {

Json py_get_company() { return store::db_get_company(); }

Json py_save_company(const Json& data) {
  return enveloped([&] {
    store::db_save_company(data);
    return succeeded();
  });
}

}  // namespace avans::shell
