#include <stdlib.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "testing/scoped_env.h"
#include "testing/windows_text.h"

namespace avans::testing {

namespace {

// _wputenv_s sets the C runtime's copy and the process's own block alike, whichever of them
// the program reads; an empty value removes the variable.
void set_or_unset(const char* name, const std::optional<std::string>& value) {
  _wputenv_s(wide(name).c_str(), value ? wide(*value).c_str() : L"");
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  old_ = platform::process_variable(name);
  set_or_unset(name, value);
}

ScopedEnv::~ScopedEnv() { set_or_unset(name_, old_); }

}  // namespace avans::testing
