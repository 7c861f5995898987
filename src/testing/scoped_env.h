// Test support: one environment variable set (or unset) for as long as the object lives, and
// its old value put back afterwards, so a test that points HOME or XDG_CONFIG_HOME somewhere
// leaves the next test the environment it found.
#pragma once

#include <optional>
#include <string>

namespace avans::testing {

class ScopedEnv {
 public:
  // Sets `name` (a string that outlives the object, as a literal does) to `value`, or unsets
  // it when `value` is empty.
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace avans::testing
