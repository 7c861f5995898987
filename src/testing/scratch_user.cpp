#include "testing/scratch_user.h"

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "testing/user_variables.h"

namespace avans::testing {

void ScratchUser::SetUp() {
  std::filesystem::create_directories(program_folder());
  std::filesystem::create_directories(home());
  // The home is the scratch one and the configuration and cache folders follow it, under the
  // names of this system (HOME and the XDG folders on Linux).
  const UserVariable* names = user_variables();
  environment_.push_back(std::make_unique<ScopedEnv>(names[0].system_name, path_to_utf8(home())));
  for (int i = 1; i < kUserVariables; ++i) {
    environment_.push_back(std::make_unique<ScopedEnv>(names[i].system_name, std::nullopt));
  }
  platform::set_program_folder(program_folder());
}

void ScratchUser::TearDown() {
  // Given back in the reverse order of setting, as nested scopes would.
  while (!environment_.empty()) environment_.pop_back();
}

}  // namespace avans::testing
