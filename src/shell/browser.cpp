#include "shell/browser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace avans {
namespace {

namespace fs = std::filesystem;

bool is_executable_file(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> on_path(std::string_view path_env, const std::string& name) {
  while (true) {
    const std::size_t colon = path_env.find(':');
    const std::string_view dir = path_env.substr(0, colon);
    // An empty PATH entry means the current directory, which a program should never trust.
    if (!dir.empty()) {
      const fs::path candidate = fs::path(dir) / name;
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_env.remove_prefix(colon + 1);
  }
}

volatile sig_atomic_t g_browser_pid = 0;

void close_window(int) {
  if (g_browser_pid > 0) ::kill(g_browser_pid, SIGTERM);
}

const int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

// Installs close_window for the forwarded signals while alive, restoring the old handlers.
class ForwardSignals {
 public:
  explicit ForwardSignals(pid_t pid) {
    g_browser_pid = pid;
    struct sigaction sa {};
    sa.sa_handler = close_window;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(kForwarded); ++i)
      ::sigaction(kForwarded[i], &sa, &old_[i]);
  }
  ~ForwardSignals() {
    for (std::size_t i = 0; i < std::size(kForwarded); ++i)
      ::sigaction(kForwarded[i], &old_[i], nullptr);
    g_browser_pid = 0;
  }

 private:
  struct sigaction old_[std::size(kForwarded)];
};

// The browser's own console chatter (GPU, D-Bus, fonts) is not the program's: it goes to
// /dev/null, and the browser never reads the console that waits for Enter.
pid_t spawn(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("Не удалось запустить браузер " + program.string() + ": " +
                             std::generic_category().message(error));
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("Не удалось дождаться окна браузера");
  }
  return status;
}

}  // namespace

const std::vector<std::string>& browser_names() {
  static const std::vector<std::string> names = {"google-chrome", "google-chrome-stable",
                                                 "chromium", "chromium-browser"};
  return names;
}

const std::vector<fs::path>& well_known_browser_paths() {
  static const std::vector<fs::path> paths = {
      "/usr/bin/google-chrome", "/usr/bin/google-chrome-stable", "/opt/google/chrome/chrome",
      "/usr/bin/chromium",      "/usr/bin/chromium-browser",     "/snap/bin/chromium",
  };
  return paths;
}

std::optional<fs::path> find_browser(std::string_view path_env,
                                     const std::vector<fs::path>& well_known) {
  for (const std::string& name : browser_names()) {
    if (auto found = on_path(path_env, name)) return found;
  }
  for (const fs::path& path : well_known) {
    if (is_executable_file(path)) return path;
  }
  return std::nullopt;
}

void SystemBrowser::run(const std::vector<std::string>& args) {
  const char* path_env = std::getenv("PATH");
  const auto program = find_browser(path_env ? path_env : "", well_known_);
  if (!program) throw std::runtime_error("Не найден браузер Google Chrome или Chromium");
  const pid_t pid = spawn(*program, args);
  int status;
  {
    ForwardSignals forward(pid);
    status = wait_for(pid);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    throw std::runtime_error("Браузер завершился с ошибкой, код " +
                             std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace avans
