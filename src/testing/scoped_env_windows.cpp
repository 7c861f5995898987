#include <stdlib.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "testing/scoped_env.h"

namespace avans::testing {

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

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
