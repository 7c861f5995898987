/*
 * Saves the old value before overwriting it and hands it to the same helper on destruction; an
 * empty optional unsets the variable, which is not the same as setting it to an empty string.
 */
#include <stdlib.h>

#include "platform/environment.h"
#include "testing/scoped_env.h"

namespace avans::testing {

namespace {

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  old_ = platform::process_variable(name);
  set_or_unset(name, value);
}

ScopedEnv::~ScopedEnv() { set_or_unset(name_, old_); }

}  // namespace avans::testing
