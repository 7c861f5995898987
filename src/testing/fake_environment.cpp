#include "testing/fake_environment.h"

#include <cstring>

#include "testing/user_variables.h"

namespace avans::testing {

void FakeEnvironment::set(const std::string& name, std::optional<std::string> value) {
  if (value) {
    variables_[name] = std::move(*value);
  } else {
    variables_.erase(name);
  }
}

std::optional<std::string> FakeEnvironment::variable(const char* name) const {
  auto found = variables_.find(name);
  // A user folder's variable of this system's own name, which the test did not set, is what the
  // test gave its Linux name.
  for (int i = 0; i < kUserVariables && found == variables_.end(); ++i) {
    const UserVariable& v = user_variables()[i];
    if (std::strcmp(name, v.system_name) == 0) found = variables_.find(v.linux_name);
  }
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

}  // namespace avans::testing
