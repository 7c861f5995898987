// Test support: the environment variables that name the user's folders on this system. Tests
// speak of them in the Linux names (HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME); on Windows the
// same folders are named by USERPROFILE, APPDATA and LOCALAPPDATA, each with the same meaning
// (the configuration and cache folders are <variable>/avans on both), so a fake environment
// and a scratch user answer the Windows names with what the test gave the Linux ones.
#pragma once

namespace avans::testing {

struct UserVariable {
  const char* linux_name;
  const char* system_name;  // the name this system reads; the Linux name on Linux
};

// The home, the configuration folder and the cache folder, in that order.
inline constexpr int kUserVariables = 3;
const UserVariable* user_variables();

}  // namespace avans::testing
