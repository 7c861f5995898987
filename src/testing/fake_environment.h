// Test support: an environment of the test's own making in place of the process's variables and
// user database, in force for as long as the object lives. The folder rules of
// platform/environment.h then read only what the test set, and the process environment (which
// programs the test starts inherit) is left alone.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace avans::testing {

class FakeEnvironment : public platform::Environment {
 public:
  // In force with `variables` set and no account home.
  explicit FakeEnvironment(std::map<std::string, std::string> variables = {})
      : variables_(std::move(variables)), in_force_(*this) {}

  // Sets `name` to `value`, or unsets it when `value` is empty.
  void set(const std::string& name, std::optional<std::string> value);
  // The account's home folder in the user database; nothing: the account has none.
  void set_account_home(std::optional<std::filesystem::path> home) { account_home_ = home; }

  std::optional<std::string> variable(const char* name) const override;
  std::optional<std::filesystem::path> account_home() const override { return account_home_; }

 private:
  std::map<std::string, std::string> variables_;
  std::optional<std::filesystem::path> account_home_;
  platform::ScopedEnvironment in_force_;
};

}  // namespace avans::testing
