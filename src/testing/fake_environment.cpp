#include "testing/fake_environment.h"

namespace avans::testing {

void FakeEnvironment::set(const std::string& name, std::optional<std::string> value) {
  if (value) {
    variables_[name] = std::move(*value);
  } else {
    variables_.erase(name);
  }
}

std::optional<std::string> FakeEnvironment::variable(const char* name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

}  // namespace avans::testing
