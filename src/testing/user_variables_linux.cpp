/*
 * Pairs each name with itself, as Linux needs no translation; the table is static, so the returned
 * pointer stays valid after the call.
 */
#include "testing/user_variables.h"

namespace avans::testing {

const UserVariable* user_variables() {
  static constexpr UserVariable kNames[kUserVariables] = {{"HOME", "HOME"},
                                                          {"XDG_CONFIG_HOME", "XDG_CONFIG_HOME"},
                                                          {"XDG_CACHE_HOME", "XDG_CACHE_HOME"}};
  return kNames;
}

}  // namespace avans::testing
