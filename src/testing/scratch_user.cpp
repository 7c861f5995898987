#include "testing/scratch_user.h"

#include "common/utf8_path.h"
#include "platform/environment.h"

namespace avans::testing {

void ScratchUser::SetUp() {
  std::filesystem::create_directories(program_folder());
  std::filesystem::create_directories(home());
  environment_.push_back(std::make_unique<ScopedEnv>("HOME", path_to_utf8(home())));
  environment_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", std::nullopt));
  environment_.push_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", std::nullopt));
  platform::set_program_folder(program_folder());
}

void ScratchUser::TearDown() {
  // Given back in the reverse order of setting, as nested scopes would.
  while (!environment_.empty()) environment_.pop_back();
}

}  // namespace avans::testing
