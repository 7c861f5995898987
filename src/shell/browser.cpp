#include "shell/browser.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "shell/quiet_spawn.h"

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

// The browser's main process while it is not yet reaped (so its pid cannot have been reused),
// else 0; and whether a close was asked for, which cuts the wait for the helpers short.
volatile sig_atomic_t g_browser_pid = 0;
volatile sig_atomic_t g_close_asked = 0;

void close_window(int) {
  g_close_asked = 1;
  const pid_t pid = g_browser_pid;
  if (pid > 0) ::kill(pid, SIGTERM);
}

const int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

// Installs close_window for the forwarded signals while alive, restoring the old handlers.
class ForwardSignals {
 public:
  explicit ForwardSignals(pid_t pid) {
    g_close_asked = 0;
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

// The browser leads a process group of its own, so that its helpers can be told apart from
// everything else and waited for. `program` is a full path (found on PATH before).
pid_t spawn(const fs::path& program, const std::vector<std::string>& args) {
  pid_t pid = 0;
  const int error = spawn_quietly(program.string(), args, SpawnLead::kGroup, pid);
  if (error != 0) {
    throw std::runtime_error("Не удалось запустить браузер " + program.string() + ": " +
                             std::generic_category().message(error));
  }
  return pid;
}

// Blocks until `pid` has ended and reaps it, returning its status. It is first waited for
// without reaping: the pid stays taken, so the signal handler may still aim at it, until the
// handler has been told to stop.
int wait_for(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) throw std::runtime_error("Не удалось дождаться окна браузера");
  }
  g_browser_pid = 0;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("Не удалось дождаться окна браузера");
  }
  return status;
}

// True while a process of group `group` is running. A zombie counts for nothing: it writes
// nothing, and one whose parent has died waits for whoever adopts orphans here, which may be
// slow or never reap at all in a container.
bool group_running(pid_t group) {
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;  // cannot tell zombies apart: take the group as running
  bool running = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string stat_path = std::string("/proc/") + entry->d_name + "/stat";
    const int fd = ::open(stat_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // ended while we looked
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) continue;
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, but nothing after it
    // holds a parenthesis.
    const char* after_name = std::strrchr(text, ')');
    char state = 0;
    int parent = 0, process_group = 0;
    if (after_name == nullptr ||
        std::sscanf(after_name + 1, " %c %d %d", &state, &parent, &process_group) != 3) {
      continue;
    }
    if (process_group == group && state != 'Z' && state != 'X') {
      running = true;
      break;
    }
  }
  ::closedir(proc);
  return running;
}

// Waits for what is left of the browser's group after its main process has ended: patiently
// for the grace, unless a close is asked for meanwhile, then with SIGTERM, then with SIGKILL.
void end_group(pid_t group, const HelperGrace& grace) {
  using Clock = std::chrono::steady_clock;
  enum class Step { patient, terminated, killed } step = Step::patient;
  Clock::time_point deadline = Clock::now() + grace.before_term;
  while (group_running(group)) {
    const Clock::time_point now = Clock::now();
    if (step == Step::patient && g_close_asked) deadline = now;
    if (now >= deadline) {
      if (step == Step::patient) {
        ::kill(-group, SIGTERM);
        step = Step::terminated;
        deadline = now + grace.before_kill;
      } else if (step == Step::terminated) {
        ::kill(-group, SIGKILL);
        step = Step::killed;
        deadline = now + grace.after_kill;
      } else {
        return;  // stuck in the kernel: nothing more can be done from here
      }
    }
    const timespec pause{0, 20'000'000};  // a signal ends the pause early, which is as well
    ::nanosleep(&pause, nullptr);
  }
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
    end_group(pid, grace_);  // the browser led its group: the group has the browser's pid
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    throw std::runtime_error("Браузер завершился с ошибкой, код " +
                             std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace avans
