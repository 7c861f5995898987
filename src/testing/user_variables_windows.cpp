/*
 * Pairs each Linux name with its Windows counterpart in a static table, so the returned pointer
 * stays valid.
 */
#include "testing/user_variables.h"

namespace avans::testing {

const UserVariable* user_variables() {
  static constexpr UserVariable kNames[kUserVariables] = {
      {"HOME", "USERPROFILE"}, {"XDG_CONFIG_HOME", "APPDATA"}, {"XDG_CACHE_HOME", "LOCALAPPDATA"}};
  return kNames;
}

}  // namespace avans::testing
