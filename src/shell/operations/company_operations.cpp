#include "shell/operations/company_operations.h"

#include "shell/operations/enveloped.h"
#include "store/company.h"

namespace avans::shell {

Json py_get_company() { return db_get_company(); }

Json py_save_company(const Json& data) {
  return enveloped([&] {
    db_save_company(data);
    return succeeded();
  });
}

}  // namespace avans::shell
