// The environment seam: where the program and the user's folders are, and the only reader of
// the process's variables. The program folder is fixed once at start-up from the folder of
// the running executable (tests point it at a scratch folder); every file of the program
// folder is named here, so no path is spelt twice. The user's folders follow one rule on each
// platform; on Linux it is the XDG one: the home folder is $HOME when it is an absolute path,
// else the account's home folder from the user database when that one is; $XDG_CONFIG_HOME
// and $XDG_CACHE_HOME count only when absolute, else ~/.config and ~/.cache; the download
// folder is the one user-dirs.dirs names (XDG_DOWNLOAD_DIR), else ~/Downloads, when it exists.
// On Windows the same rule reads %USERPROFILE%, %APPDATA% and %LOCALAPPDATA% (see
// environment_windows.cpp), and the download folder is the account's Downloads known folder.
//
// The folder rules read through Environment, so a test can put a fake in place of the
// process's variables and user database (ScopedEnvironment) instead of changing them.
// Not thread-safe to change: the program folder and the environment are set before any
// operation runs, or inside one test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace avans::platform {

struct ProgramPaths {
  std::filesystem::path base_dir;       // the program folder, absolute, links resolved
  std::filesystem::path web_dir;        // "web"
  std::filesystem::path settings_path;  // "ai_settings.json"
  std::filesystem::path upload_dir;     // "uploads"
  std::filesystem::path db_path;        // "receipts.db"
  std::filesystem::path image_dir;      // "receipt_images": the photos kept beside receipts
};

// The folder of the running program file, absolute, with links resolved. Throws
// std::runtime_error when the system does not tell it.
std::filesystem::path running_program_folder();

// Fixes every path under `base_dir` (made absolute with links resolved when it exists).
void set_program_folder(const std::filesystem::path& base_dir);

// The paths fixed last; throws std::logic_error when no folder was set.
const ProgramPaths& program_paths();

// The process's own variable `name`; nothing when it is unset. Reads the real environment
// whatever Environment is in force (for what is handed on to other programs).
std::optional<std::string> process_variable(const char* name);

// What the folder rules read.
class Environment {
 public:
  virtual ~Environment() = default;
  // The variable `name`, nothing when unset.
  virtual std::optional<std::string> variable(const char* name) const = 0;
  // The account's home folder as the system's user database has it; nothing without one.
  virtual std::optional<std::filesystem::path> account_home() const = 0;
};

// The process's own variables and user database (each platform's environment_*.cpp).
const Environment& system_environment();

// The environment in force: the process's own unless a ScopedEnvironment replaced it.
const Environment& environment();

// Puts `replacement` (which must outlive this object) in force while this object lives.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const Environment& replacement);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const Environment* previous_;
};

// The variable `name` of the environment in force.
std::optional<std::string> variable(const char* name);

// The user's home folder. Throws std::runtime_error when the rule finds none.
std::filesystem::path home_folder();

// The program's private configuration folder (~/.config/avans on Linux). Not created here.
// Throws as home_folder() when it depends on a home folder there is none of.
std::filesystem::path user_config_folder();

// The program's private cache folder (~/.cache/avans on Linux). Not created here.
std::filesystem::path user_cache_folder();

// The user's download folder when the rule finds one that exists; nothing otherwise (no home
// folder either). Read afresh on every call, so a folder made meanwhile counts.
std::optional<std::filesystem::path> downloads_folder();

}  // namespace avans::platform
